/*
 * Builds, finds and removes the control lines of a message text. All the writers except the Via
 * one end in addKludge, which takes a position and returns the one behind the new line, so a
 * caller can chain them; those with nothing to add hand the position back unchanged. The readers
 * locate a line with findLine and cut its value with valueAt. Via lines are composed separately
 * from programStamp and are not subject to the length limit.
 */
#include "common/message/kludge_lines.h"

#include <algorithm>
#include <cstdio>

#include "common/address/aka_lookup.h"
#include "common/message/message_lines.h"
#include "common/message/message_record.h"
#include "common/message/tzutc_text.h"
#include "common/run/version_text.h"
#include "common/text/text_compare.h"

namespace {
// Zone and net/node are always written, even when 0, and the point is left out: INTL carries no
// points, which is why FMPT and TOPT exist.
std::string netAddress3(const FtnAddress& a) {
    return std::to_string(a.zone) + ':' + std::to_string(a.net) + '/' + std::to_string(a.node);
}

// The result is a view into text, and start must not lie behind its end; callers pass the end of a
// name just found there.
std::string_view valueAt(std::string_view text, size_t start) {
    std::string_view rest = text.substr(start);
    return rest.substr(0, static_cast<size_t>(std::find_if(rest.begin(), rest.end(),
                                                           [](char c) { return c == '\r' || c == '\n' || c == '\0'; }) -
                                              rest.begin()));
}
}  // namespace

size_t addKludge(std::string& text, size_t position, std::string_view name, std::string_view value) {
    std::string line;
    line.reserve(kKludgeLineLimit);
    line += '\x01';
    line += name;
    line += ' ';
    line += value;
    // One place is kept for the CR, without which the next line would run into this one. For
    // "PID:" the start takes 6 characters, so 316 of the value fit into the 322 before the CR.
    if (line.size() > kKludgeLineLimit - 1) line.resize(kKludgeLineLimit - 1);
    line += '\r';
    return insertText(text, position, line);
}

std::optional<std::string_view> kludgeValue(std::string_view text, std::string_view name) {
    size_t at = findLine(text, name);
    if (at == std::string_view::npos) return std::nullopt;
    // The view points into the caller's text and must not be used after that text changes.
    return valueAt(text, at + name.size());
}

std::optional<std::string> takeKludge(std::string& text, std::string_view name, size_t maxLength) {
    size_t at = findLine(text, name);
    if (at == std::string::npos) return std::nullopt;
    std::string_view value = valueAt(text, at + name.size());
    // Copied before the deletion, which would invalidate the view. maxLength shortens only the
    // result; the line goes as a whole.
    std::string result(value.substr(0, maxLength));
    deleteFirstLine(text, at);
    return result;
}

FtnAddress kludgeAddress(std::string_view text, std::string_view name) {
    auto value = kludgeValue(text, name);
    if (!value) return {};
    auto parsed = parseAddressPrefix(*value, PointRule::optional);
    // Zone 0 in the result tells the caller that there was no usable address.
    return parsed ? parsed->address : FtnAddress{};
}

size_t addIntl(MessageRecord& message, size_t position) {
    return addKludge(message.text, position, "INTL",
                     netAddress3(message.destination) + ' ' + netAddress3(message.origin));
}

size_t addIntlIfMissing(MessageRecord& message, size_t position) {
    if (findLine(message.text, "\x01INTL") != std::string::npos) return position;
    return addIntl(message, position);
}

size_t addMsgId(MessageRecord& message, size_t position, uint32_t serial) {
    // Eight digits and the closing NUL; serial 255 gives "000000ff".
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(serial));
    return addKludge(message.text, position, "MSGID:", formatAddress(message.origin) + ' ' + hex);
}

size_t addPid(std::string& text, size_t position) { return addKludge(text, position, "PID:", programId()); }

// The returned position feeds the second call, so FMPT lands behind TOPT, and without points the
// position comes back as given.
size_t addPointKludges(MessageRecord& message, size_t position) {
    if (message.destination.point != 0)
        position = addKludge(message.text, position, "TOPT", std::to_string(message.destination.point));
    if (message.origin.point != 0)
        position = addKludge(message.text, position, "FMPT", std::to_string(message.origin.point));
    return position;
}

size_t addTzutc(std::string& text, size_t position) {
    auto offset = tzutcText();
    if (!offset) return position;
    return addKludge(text, position, "TZUTC:", *offset);
}

std::string programStamp(std::string_view address, const timespec& utcNow, std::string_view runName) {
    std::tm t{};
    time_t seconds = utcNow.tv_sec;
    // A time that cannot be converted gives a zeroed date, printed as 19000100.000000, instead of
    // reading undefined fields.
    if (gmtime_r(&seconds, &t) == nullptr) t = std::tm{};
    char stamp[64];
    // The remainders bound the year to four digits and the milliseconds to three, so the stamp
    // keeps its width; 123456789 ns gives 123.
    std::snprintf(stamp, sizeof stamp, "@%04u%02u%02u.%02u%02u%02u.%03u.UTC", unsigned(t.tm_year + 1900) % 10000u,
                  unsigned(t.tm_mon + 1), unsigned(t.tm_mday), unsigned(t.tm_hour), unsigned(t.tm_min),
                  unsigned(t.tm_sec), unsigned(utcNow.tv_nsec / 1000000) % 1000u);
    // The leading blank separates the stamp from the kludge name, which viaLine puts directly in
    // front.
    std::string text = " ";
    text += address;
    text += ' ';
    text += stamp;
    text += ' ';
    text += programIdentifier();
    text += '(';
    text += runName;
    text += ") ";
    text += versionShort();
    text += '\r';
    return text;
}

std::string viaLine(std::string_view address, const timespec& utcNow, std::string_view runName) {
    return "\x01Via" + programStamp(address, utcNow, runName);
}

void addVia(std::string& text, std::span<const AkaEntry> akas, int akaIndex, ViaPlace place, std::string_view runName) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::string line = viaLine(akaText(akas, akaIndex, AkaFallBack::mainAddress), now, runName);
    if (place == ViaPlace::afterFirstLine) {
        insertAfterLines(text, line, 1);
        return;
    }
    // A last line without its CR would swallow the Via line, as a kludge is recognised only at a
    // line start: "abc" becomes "abc\r" first. An empty text needs no line end.
    bool endsLine = text.empty() || text.ends_with('\r') || text.ends_with("\r\n");
    if (!endsLine) text += '\r';
    text += line;
}
