/*
 * Reduces a message to a 32-bit key and the number of the bucket it belongs in. The key joins the
 * area, an origin part and a message part by XOR. The MSGID line supplies both parts where it can,
 * and the Origin line and the message header stand in for a part that came out as 0. The keys are
 * stored between runs, so a change to any formula here makes the keys already on file stop
 * matching.
 */
#include "tosser/dupe/dupe_key.h"

#include <string_view>

#include "common/message/control_lines.h"
#include "common/message/message_record.h"
#include "common/text/crc32.h"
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

uint32_t originLinePart(std::string_view text, size_t origin) {
    if (origin == ControlLines::none) return 0;
    const std::string_view line = text.substr(origin);
    // The last parenthesis counts, so that one in the system's name does not hide the address at
    // the end of the line.
    const size_t open = lastBefore(line, '\r', '(');
    if (open == std::string_view::npos) return 0;
    return crc32UpperUntil(line.substr(open), ')');
}

uint32_t headerPart(const MessageRecord& msg) {
    // The date fields do not overlap: month 3, day 5, 14:30 give 0x30000, 0x2800, 0x380 and 0x1E.
    return crc32Upper(msg.subject.view()) ^ crc32Upper(msg.fromName.view()) ^ crc32Upper(msg.toName.view()) ^
           (uint32_t{msg.year} << 20) ^ (uint32_t{msg.month} << 16) ^ (uint32_t{msg.day} << 11) ^
           (uint32_t{msg.hour} << 6) ^ uint32_t { msg.minute };
}
}  // namespace

DupKey dupKey(const MessageRecord& msg, uint32_t areaKey, MsgIdKey msgIdKey) {
    return dupKey(msg, findControlLines(msg.text), areaKey, msgIdKey);
}

DupKey dupKey(const MessageRecord& msg, const ControlLines& lines, uint32_t areaKey, MsgIdKey msgIdKey) {
    const std::string_view text = msg.text;
    uint32_t a = 0;  // the origin
    uint32_t c = 0;  // the message
    // Ignoring the MSGID takes the same path as a message without one.
    const size_t msgId = msgIdKey == MsgIdKey::ignore ? ControlLines::none : lines.msgId;
    if (msgId != std::string_view::npos) {
        const std::string_view value = untilLineEnd(text.substr(msgId + kMsgIdLine.size()));
        a = crc32UpperUntil(value, ' ');
        if (startsWithAddress(value)) {
            const size_t blank = value.find(' ');
            if (blank != std::string_view::npos) c = serialPart(msg, value.substr(blank + 1));
        } else {
            // Without an address there is no serial to pick out, so the whole value is hashed as
            // the message part.
            c = crc32UpperUntil(value, '\n');
        }
    }
    if (a == 0) a = originLinePart(text, lines.origin);
    if (c == 0) c = headerPart(msg);
    // The bucket comes from the message part before the area is mixed in, so copies of a message
    // in several areas share a bucket but differ in key.
    return {areaKey ^ c ^ a, static_cast<uint8_t>(c & 0xFF)};
}
