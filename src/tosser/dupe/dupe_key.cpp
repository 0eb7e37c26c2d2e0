#include "tosser/dupe/dupe_key.h"

#include <algorithm>
#include <string_view>

#include "common/message/control_lines.h"
#include "common/message/message_record.h"
#include "common/text/ascii_case.h"
#include "common/text/crc32.h"
#include "common/text/hash64.h"
#include "common/text/number_scan.h"
#include "common/text/text_compare.h"

namespace {
std::string_view untilLineEnd(std::string_view text) {
    const size_t end = findLineEnd(text);
    return end == std::string_view::npos ? text : text.substr(0, end);
}

// "%hu:%hu/%hu" at the start.
bool startsWithAddress(std::string_view text) {
    size_t pos = 0;
    if (!scanU16(text, pos) || pos >= text.size() || text[pos] != ':') return false;
    ++pos;
    if (!scanU16(text, pos) || pos >= text.size() || text[pos] != '/') return false;
    ++pos;
    // What follows the node number does not matter: "2:280/464.1@net" passes, "abc@host" does not.
    return scanU16(text, pos).has_value();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The first character as a signed byte, shifted: characters above 0x7F spread their sign
// into the higher bits, and the stored keys depend on that.
uint32_t signedFirst(std::string_view text, int shift) {
    // 0xE4 is -28 as a signed byte, and shifted by 8 it gives 0xFFFFE400; 0x61 gives 0x6100. An
    // empty text gives 0.
    const int8_t c = text.empty() ? 0 : static_cast<int8_t>(text.front());
    return static_cast<uint32_t>(static_cast<int32_t>(c) << shift);
}

// The part of the message key taken from the serial behind the MSGID address.
uint32_t serialPart(const MessageRecord& msg, std::string_view afterBlank) {
    uint32_t serial = 0;
    size_t pos = 0;
    // Stops at the first character that is not a hex digit. Of more than eight digits only the
    // last eight remain, as earlier ones are shifted out.
    for (int digit; pos < afterBlank.size() && (digit = hexDigit(afterBlank[pos])) >= 0; ++pos)
        serial = (serial << 4) | static_cast<uint32_t>(digit);
    // The shifts leave the low byte to the serial alone, so serial 12345678 goes to bucket 0x78 =
    // 120 unless text follows it.
    uint32_t c = serial ^ signedFirst(msg.fromName.view(), 24) ^ signedFirst(msg.toName.view(), 16) ^
                 signedFirst(msg.subject.view(), 8);
    if (pos < afterBlank.size() && static_cast<uint8_t>(afterBlank[pos]) > 0x20)
        c ^= crc32UpperUntil(afterBlank.substr(pos), '\n');
    return c;
}

// The address of the origin line: from the last "(" of the line up to the next ")", "(" included.
std::string_view originAddress(std::string_view text, size_t origin) {
    if (origin == ControlLines::none) return {};
    const std::string_view line = text.substr(origin);
    const size_t open = lastBefore(line, '\r', '(');
    if (open == std::string_view::npos) return {};
    const std::string_view from = line.substr(open);
    return from.substr(0, std::min({from.find(')'), from.find('\r'), from.find('\0')}));
}

uint32_t headerPart(const MessageRecord& msg) {
    return crc32Upper(msg.subject.view()) ^ crc32Upper(msg.fromName.view()) ^ crc32Upper(msg.toName.view()) ^
           (uint32_t{msg.year} << 20) ^ (uint32_t{msg.month} << 16) ^ (uint32_t{msg.day} << 11) ^
           (uint32_t{msg.hour} << 6) ^ uint32_t { msg.minute };
}

// The identity's parts, case-folded where the key's CRCs fold them.
class IdentityHash {
public:
    explicit IdentityHash(uint32_t areaKey) { hash_.addValue(areaKey); }
    // A part of its own: its tag and length keep the parts from running into each other.
    void part(char tag, std::string_view text) {
        text = text.substr(0, text.find('\0'));
        hash_.addValue(tag).addValue(static_cast<uint32_t>(text.size()));
        char folded[64];
        while (!text.empty()) {
            const size_t n = std::min(text.size(), sizeof folded);
            for (size_t i = 0; i < n; ++i) folded[i] = toUpperAscii(text[i]);
            hash_.add(std::string_view(folded, n));
            text.remove_prefix(n);
        }
    }
    void firstLetters(const MessageRecord& msg) {
        for (std::string_view field : {msg.fromName.view(), msg.toName.view(), msg.subject.view()})
            hash_.addValue(field.empty() ? '\0' : field.front());
    }
    void header(const MessageRecord& msg) {
        part('S', msg.subject.view());
        part('F', msg.fromName.view());
        part('T', msg.toName.view());
        // To the minute, as the key: the seconds are not used.
        for (uint16_t field : {msg.year, msg.month, msg.day, msg.hour, msg.minute}) hash_.addValue(field);
    }
    // The lines a reader sees, without the control lines that change on the way (kludges, SEEN-BY, the AREA
    // line) and without trailing blanks and empty lines.
    void body(std::string_view text) {
        hash_.addValue('B');
        text = text.substr(0, text.find('\0'));
        bool first = true;
        while (!text.empty()) {
            const size_t end = findLineEnd(text);
            std::string_view line = text.substr(0, end);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            const bool areaLine = first && line.starts_with("AREA:");
            first = false;
            if (areaLine || line.starts_with('\x01') || line.starts_with(kSeenByLine)) continue;
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
            if (line.empty()) continue;
            hash_.add(line).addValue('\r');
        }
    }
    uint64_t value() const {
        const uint64_t value = hash_.value();
        return value == 0 ? 1 : value;
    }

private:
    Hash64 hash_;
};
}  // namespace

DupKey dupKey(const MessageRecord& msg, uint32_t areaKey, MsgIdKey msgIdKey) {
    return dupKey(msg, findControlLines(msg.text), areaKey, msgIdKey);
}

DupKey dupKey(const MessageRecord& msg, const ControlLines& lines, uint32_t areaKey, MsgIdKey msgIdKey) {
    return dupEntry(msg, lines, areaKey, msgIdKey).key;
}

DupEntry dupEntry(const MessageRecord& msg, const ControlLines& lines, uint32_t areaKey, MsgIdKey msgIdKey) {
    const std::string_view text = msg.text;
    IdentityHash identity(areaKey);
    uint32_t a = 0;  // the origin
    uint32_t c = 0;  // the message
    const size_t msgId = msgIdKey == MsgIdKey::ignore ? ControlLines::none : lines.msgId;
    if (msgId != std::string_view::npos) {
        std::string_view value = untilLineEnd(text.substr(msgId + kMsgIdLine.size()));
        a = crc32UpperUntil(value, ' ');
        if (startsWithAddress(value)) {
            const size_t blank = value.find(' ');
            if (blank != std::string_view::npos) {
                c = serialPart(msg, value.substr(blank + 1));
                identity.firstLetters(msg);
            }
        } else {
            c = crc32UpperUntil(value, '\n');
        }
        while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
        identity.part('M', value);
    }
    if (a == 0) {
        const std::string_view origin = originAddress(text, lines.origin);
        a = origin.empty() ? 0 : crc32UpperLen(origin);
        identity.part('O', origin);
    }
    if (c == 0) {
        c = headerPart(msg);
        identity.header(msg);
        if (msgId == ControlLines::none) identity.body(text);
    }
    return {{areaKey ^ c ^ a, static_cast<uint8_t>(c & 0xFF)}, identity.value()};
}
