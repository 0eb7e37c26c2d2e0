/*
 * Parses the date text of a packed message into the message's numeric date fields. parsePacketDate
 * drops a leading weekday, tries the all-numeric form and then the month-name form, and accepts
 * the first that yields at least five values, so the seconds may be missing. Both forms run on a
 * DateScanner, whose position moves forward as parts match. The raw numbers are brought into range
 * only at the end, just before they are stored.
 */
#include "common/time/packet_date.h"

#include <algorithm>
#include <string>

#include "common/message/message_record.h"
#include "common/run/log_categories.h"
#include "common/run/logging.h"
#include "common/text/ascii_case.h"
#include "common/text/printable_text.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads the two date forms the way a scanf format would: numbers may carry blanks and a
// sign in front, a blank in the form matches any run of blanks, other characters must match.
class DateScanner {
public:
    explicit DateScanner(std::string_view text) : text_(text) {}

    // Works on a local position and commits it only on success, so a failed read leaves both the
    // scanner and value unchanged.
    bool number(int& value) {
        size_t p = pos_;
        while (p < text_.size() && isBlank(text_[p])) ++p;
        bool negative = false;
        if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
        if (p >= text_.size() || !isDigitAscii(text_[p])) return false;
        // Capping at 1000000 after each digit keeps a long run of digits from overflowing, and the
        // result always fits an int.
        long v = 0;
        while (p < text_.size() && isDigitAscii(text_[p])) v = std::min(v * 10 + (text_[p++] - '0'), 1000000L);
        value = static_cast<int>(negative ? -v : v);
        pos_ = p;
        return true;
    }
    bool literal(char c) {
        if (c == ' ') {
            while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
            return true;
        }
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    bool word(std::string& out) {
        while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
        size_t start = pos_;
        while (pos_ < text_.size() && !isBlank(text_[pos_])) ++pos_;
        out.assign(text_.substr(start, pos_ - start));
        return !out.empty();
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

struct DateFields {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
};

// "dd-mm-yy hh:mm:ss"; returns how many numbers were read.
int scanNumericForm(std::string_view text, DateFields& f) {
    DateScanner s(text);
    int n = 0;
    if (!s.number(f.day)) return n;
    ++n;
    // The dash must be consumed first, or number() would take it as a sign and read "-03" as -3.
    if (!s.literal('-') || !s.number(f.month)) return n;
    ++n;
    if (!s.literal('-') || !s.number(f.year)) return n;
    ++n;
    if (!s.literal(' ') || !s.number(f.hour)) return n;
    ++n;
    if (!s.literal(':') || !s.number(f.minute)) return n;
    ++n;
    if (!s.literal(':') || !s.number(f.second)) return n;
    return n + 1;
}

int monthFromName(std::string name) {
    static constexpr std::string_view kMonths = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
    for (char& c : name) c = toUpperAscii(c);
    // Each name is three letters wide, so the position gives the month: "MAR" is found at 6, and 6
    // / 3 + 1 = 3. An unknown name counts as January.
    size_t at = kMonths.find(name);
    return at == std::string_view::npos ? 1 : static_cast<int>(at / 3 + 1);
}

// "dd Mon yy hh:mm:ss"; returns how many fields were read.
int scanMonthNameForm(std::string_view text, DateFields& f) {
    DateScanner s(text);
    std::string name;
    int n = 0;
    if (!s.number(f.day)) return n;
    ++n;
    if (!s.word(name)) return n;
    f.month = monthFromName(name);
    ++n;
    if (!s.number(f.year)) return n;
    ++n;
    if (!s.number(f.hour)) return n;
    ++n;
    if (!s.literal(':') || !s.number(f.minute)) return n;
    ++n;
    if (!s.literal(':') || !s.number(f.second)) return n;
    return n + 1;
}

// Two-digit years split at 80, and 100 to 199 count from 1900: 24 and 124 both give 2024, 99 gives
// 1999. Negative years and 200 to 1979 become 1980. The upper cap keeps a huge year from wrapping
// in the 16-bit field.
int normalisedYear(int year) {
    if (year >= 1980) return std::min(year, 0xFFFF);
    if (year >= 200 || year < 0) return 1980;
    if (year >= 100) year %= 100;
    return year < 80 ? year + 2000 : year + 1900;
}

int inRange(int value, int low, int high, int otherwise) { return value < low || value > high ? otherwise : value; }

}  // namespace

bool parsePacketDate(std::string_view text, MessageRecord& message) {
    // This check also makes the three character tests and the removal of four characters below
    // valid.
    if (text.size() < kMinPacketDateLength) return false;
    std::string_view fields = text;
    // "Tue  5 Mar 24 13:07" has no digit in its first three places and loses "Tue ", whereas " 5
    // Mar 24 13:07" is kept whole.
    if (!isDigitAscii(text[0]) && !isDigitAscii(text[1]) && !isDigitAscii(text[2])) fields.remove_prefix(4);

    DateFields f;
    if (scanNumericForm(fields, f) < 5) {
        // The failed numeric attempt may have filled some fields, such as the day of "05 Mar 24",
        // so the second attempt starts afresh.
        f = DateFields{};
        if (scanMonthNameForm(fields, f) < 5) {
            logPrintf(LOG_ALWAYS, "Error in pkt date: %s", printableText(text).c_str());
            f = DateFields{1, 1, 1980, 0, 0, 0};
        }
    }
    message.year = static_cast<uint16_t>(normalisedYear(f.year));
    // Ranges are checked on the int values, before the casts could wrap a negative or large number
    // into a plausible one.
    message.month = static_cast<uint16_t>(inRange(f.month, 1, 12, 1));
    message.day = static_cast<uint16_t>(inRange(f.day, 1, 31, 1));
    message.hour = static_cast<uint16_t>(inRange(f.hour, 0, 23, 0));
    message.minute = static_cast<uint16_t>(inRange(f.minute, 0, 59, 0));
    message.second = static_cast<uint16_t>(inRange(f.second, 0, 59, 0));
    return true;
}
