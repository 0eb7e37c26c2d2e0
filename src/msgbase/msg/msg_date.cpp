/*
 * Parses the date text of a message into the record's date fields. parseMsgDate drops a leading
 * weekday, tries the all-numeric layout and then the one with a month name, both read through
 * DateScanner, which moves a position along the text. The scan functions count the fields they
 * got, and five are enough, so the seconds may be missing. The record always receives values
 * within range, even when false is returned.
 */
#include "msgbase/msg/msg_date.h"

#include <cstdint>
#include <optional>
#include <string>

#include "common/message/message_record.h"
#include "common/text/ascii_case.h"

namespace {

// The range from tab to CR also covers LF, vertical tab and form feed.
constexpr bool isSpaceAscii(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads the fixed layouts the way a scanf with "%hd" and "%s" conversions does: white
// space in the layout matches any run of white space (also none), "%hd" skips white space
// and takes a signed number kept to 16 bits, "%s" takes a run of non-blank characters.
class DateScanner {
public:
    explicit DateScanner(std::string_view text) : text_(text) {}

    void skipSpace() {
        while (pos_ < text_.size() && isSpaceAscii(text_[pos_])) ++pos_;
    }
    bool literal(char c) {
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    std::optional<int16_t> number() {
        skipSpace();
        // Works on a copy of the position, so a sign without a digit behind it is not consumed.
        size_t p = pos_;
        bool negative = false;
        if (p < text_.size() && (text_[p] == '-' || text_[p] == '+')) negative = text_[p++] == '-';
        if (p >= text_.size() || !isDigitAscii(text_[p])) return std::nullopt;
        // Masking at each digit keeps the low 16 bits and prevents overflow on long digit runs:
        // 65537 gives 1, and 40000 becomes -25536 in the signed result.
        uint32_t value = 0;
        while (p < text_.size() && isDigitAscii(text_[p])) value = (value * 10 + (text_[p++] - '0')) & 0xFFFF;
        pos_ = p;
        return static_cast<int16_t>(static_cast<uint16_t>(negative ? 0x10000 - value : value));
    }
    std::optional<std::string> word() {
        skipSpace();
        size_t start = pos_;
        while (pos_ < text_.size() && !isSpaceAscii(text_[pos_])) ++pos_;
        if (pos_ == start) return std::nullopt;
        return std::string(text_.substr(start, pos_ - start));
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

struct ScannedDate {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    // How many leading fields were read; the ones after them stay 0.
    int items = 0;
};

// "%hd-%hd-%hd %hd:%hd:%hd"
ScannedDate scanNumericDate(std::string_view text) {
    ScannedDate d;
    DateScanner s(text);
    int* fields[] = {&d.day, &d.month, &d.year, &d.hour, &d.minute, &d.second};
    const char separators[] = {'-', '-', ' ', ':', ':'};
    // Stops at the first mismatch. "01 Jan 95 10:20" yields one item here, because a blank stands
    // where '-' is needed, and is then left to scanNamedDate.
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            if (separators[i - 1] == ' ')
                s.skipSpace();
            else if (!s.literal(separators[i - 1]))
                break;
        }
        auto value = s.number();
        if (!value) break;
        *fields[i] = *value;
        ++d.items;
    }
    return d;
}

// "%hd %s %hd %hd:%hd:%hd"
ScannedDate scanNamedDate(std::string_view text) {
    ScannedDate d;
    DateScanner s(text);
    auto day = s.number();
    if (!day) return d;
    d.day = *day;
    d.items = 1;
    auto name = s.word();
    if (!name) return d;
    for (char& c : *name) c = toUpperAscii(c);
    std::string months(kMsgMonthNames);
    for (char& c : months) c = toUpperAscii(c);
    size_t at = months.find(*name);
    // Three letters per month: a name found at offset 6 gives 6 / 3 + 1 = 3. An unknown name gives
    // 0, still counts as an item and later becomes month 1.
    d.month = at == std::string::npos ? 0 : static_cast<int>(at / 3 + 1);
    d.items = 2;
    int* rest[] = {&d.year, &d.hour, &d.minute, &d.second};
    for (int i = 0; i < 4; ++i) {
        // Only minute and second need a colon before them; the blanks before year and hour are
        // skipped by number().
        if (i >= 2 && !s.literal(':')) break;
        auto value = s.number();
        if (!value) break;
        *rest[i] = *value;
        ++d.items;
    }
    return d;
}

bool inRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

bool parseMsgDate(std::string_view text, MessageRecord& record) {
    // "Mon 01 Jan 95" loses its first four characters. A day padded with blanks, as in "  1 Jan
    // 95", has a digit among the first three and stays whole.
    if (text.size() >= 3 && !isDigitAscii(text[0]) && !isDigitAscii(text[1]) && !isDigitAscii(text[2]))
        text.remove_prefix(std::min<size_t>(4, text.size()));

    ScannedDate d = scanNumericDate(text);
    bool ok = d.items >= 5;
    if (ok) {
        if (!inRange(d.year, 1980, 2099)) d.year = 1980;
    } else {
        d = scanNamedDate(text);
        ok = d.items >= 5;
        if (ok) {
            // 95 becomes 1995 and 5 becomes 2005. A year of 1995 in this layout would give 3895,
            // which the range check turns into 1980.
            d.year += d.year < 80 ? 2000 : 1900;
            if (!inRange(d.year, 1980, 2099)) d.year = 1980;
        }
    }
    // Drops fields left by a partial scan, so failure gives midnight on 1 January 1980 and not a
    // mixture.
    if (!ok) d = ScannedDate{.day = 1, .month = 1, .year = 1980};

    // Each field is checked by itself: hour 24 becomes 0 while the minute keeps its value. These
    // repairs don't change the returned result.
    if (!inRange(d.month, 1, 12)) d.month = 1;
    if (!inRange(d.day, 1, 31)) d.day = 1;
    if (!inRange(d.hour, 0, 23)) d.hour = 0;
    if (!inRange(d.minute, 0, 59)) d.minute = 0;
    if (!inRange(d.second, 0, 59)) d.second = 0;
    record.year = static_cast<uint16_t>(d.year);
    record.month = static_cast<uint16_t>(d.month);
    record.day = static_cast<uint16_t>(d.day);
    record.hour = static_cast<uint16_t>(d.hour);
    record.minute = static_cast<uint16_t>(d.minute);
    record.second = static_cast<uint16_t>(d.second);
    return ok;
}
