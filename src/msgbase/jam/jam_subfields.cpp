/*
 * Moves a message between one text with control lines and its stored pair of a body and a run of
 * subfields, each a header followed by its value. On the way in the text is walked line by line:
 * control lines are set aside as views, and the body gets what lies between them. The views are
 * then written out grouped by kind, not in text order. The way back walks the headers, rebuilds
 * the lines and puts them around the body.
 */
#include "msgbase/jam/jam_subfields.h"

#include "common/message/origin_line.h"

#include <cstring>
#include <vector>

#include "common/address/ftn_address.h"
#include "common/message/control_lines.h"
#include "common/message/message_record.h"
#include "common/text/crc32.h"
#include "common/text/text_compare.h"

namespace {

constexpr std::string_view kReplyKey = "\x01REPLY: ";
constexpr std::string_view kPidKey = "\x01PID: ";
// Split in two because a hex escape takes in the hex digits behind it: "\x01F" would be the one
// character 0x1F.
constexpr std::string_view kFlagsKey =
    "\x01"
    "FLAGS ";
constexpr std::string_view kTzUtcKey = "\x01TZUTC: ";
constexpr std::string_view kKludgeKey = "\x01";

// The kludge lines of a text sorted by the subfield they go to, in text order.
struct KludgeLines {
    // Views into the message's text, good only while that text is unchanged. The has flags tell a
    // line with an empty value from no line.
    std::string_view msgId, replyId, pid;
    bool hasMsgId = false, hasReplyId = false, hasPid = false;
    std::vector<std::string_view> seenBy, path, flags, ftsKludge;
};

class SubfieldWriter {
public:
    explicit SubfieldWriter(std::string& out) : out_(out) {}

    // A value that does not fit is passed over, yet a shorter one after it may still go in, so
    // whatever is written earlier has the better claim to the space.
    void add(uint16_t loId, std::string_view value) {
        size_t needed = sizeof(JamSubfieldHeader) + value.size();
        if (out_.size() + needed > kJamMaxSubfieldLen) return;
        JamSubfieldHeader header{loId, 0, static_cast<uint32_t>(value.size())};
        out_.append(reinterpret_cast<const char*>(&header), sizeof header);
        out_.append(value);
    }
    void addAll(uint16_t loId, const std::vector<std::string_view>& values) {
        for (std::string_view value : values) add(loId, value);
    }

private:
    std::string& out_;
};

// Takes a line into lines when it belongs to a subfield; false for a body line.
bool takeLine(std::string_view line, KludgeLines& lines) {
    // Every key starts with ^A but SEEN-BY's: most lines, the body's, are passed by at their first character.
    if (line.empty() || (line.front() != kKludgeKey.front() && line.front() != kSeenByLine.front())) return false;
    // Takes the first line of a key only. A second REPLY line falls through to the bare ^A test
    // below and is kept there as "REPLY: ...".
    auto take = [&](std::string_view key, std::string_view& value, bool& has) {
        if (has || !line.starts_with(key)) return false;
        value = line.substr(key.size());
        has = true;
        return true;
    };
    if (take(kMsgIdLine, lines.msgId, lines.hasMsgId)) return true;
    if (take(kReplyKey, lines.replyId, lines.hasReplyId)) return true;
    if (take(kPidKey, lines.pid, lines.hasPid)) return true;
    if (line.starts_with(kSeenByLine)) {
        lines.seenBy.push_back(line.substr(kSeenByLine.size()));
    } else if (line.starts_with(kPathLine)) {
        lines.path.push_back(line.substr(kPathLine.size()));
    } else if (line.starts_with(kFlagsKey)) {
        lines.flags.push_back(line.substr(kFlagsKey.size()));
    } else if (line.starts_with(kKludgeKey)) {
        // This key matches any ^A line, so it must be tested last. The value keeps the line's own
        // name, as in "TZUTC: 0100".
        lines.ftsKludge.push_back(line.substr(kKludgeKey.size()));
    } else {
        return false;
    }
    return true;
}

}  // namespace

JamSubfieldBuild jamBuildSubfields(const MessageRecord& message) {
    JamSubfieldBuild build;
    std::string_view text = message.text;
    build.text.reserve(text.size());

    // A line starts at the start of the text or after CR or LF and ends before the next
    // CR or LF; a line taken out goes with its CR and one LF behind it.
    KludgeLines lines;
    size_t pos = 0;
    size_t bodyFrom = 0;  // the body lines since the last line taken out, appended in one piece
    while (pos < text.size()) {
        size_t end = findLineEnd(text, pos);
        if (end == std::string_view::npos) end = text.size();
        size_t next = end;
        if (next < text.size()) {
            // For "^APID: x", CR, LF, "Hi", CR the line ends at 7 and next becomes 9, so the body
            // starts at "Hi" with no stray LF before it.
            if (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ++next;
            ++next;
        }
        if (takeLine(text.substr(pos, end - pos), lines)) {
            build.text.append(text.substr(bodyFrom, pos - bodyFrom));
            bodyFrom = next;
        }
        pos = next;
    }
    // Here pos is the text's size, so this adds the body lines behind the last line taken out, or
    // the whole text when none was.
    build.text.append(text.substr(bodyFrom, pos - bodyFrom));

    SubfieldWriter writer(build.subfields);
    // Readers show the sender's address from OADDRESS: the origin line's, else the packet's.
    const std::optional<FtnAddress> origin = originLineAddress(text);
    // An origin line's address wins even when its zone is 0; no OADDRESS is written then.
    const FtnAddress sender = origin ? *origin : message.origin;
    if (sender.zone != 0) writer.add(kJamSfOAddress, formatAddress(sender));
    writer.add(kJamSfSenderName, message.fromName.view());
    writer.add(kJamSfReceiverName, message.toName.view());
    if (lines.hasMsgId) {
        // Cut before the CRC is taken, so that the CRC matches the stored value.
        std::string_view value = lines.msgId.substr(0, kJamMaxSubfieldData);
        build.msgIdCrc = crc32Lower(value);
        writer.add(kJamSfMsgId, value);
    }
    if (lines.hasReplyId) {
        build.replyCrc = crc32Lower(lines.replyId);
        writer.add(kJamSfReplyId, lines.replyId);
    }
    writer.add(kJamSfSubject, message.subject.view());
    if (lines.hasPid) writer.add(kJamSfPid, lines.pid);
    writer.addAll(kJamSfSeenBy2d, lines.seenBy);
    writer.addAll(kJamSfPath2d, lines.path);
    writer.addAll(kJamSfFlags, lines.flags);
    writer.addAll(kJamSfFtsKludge, lines.ftsKludge);
    return build;
}

// Names, subject and addresses without a subfield keep what the message held before; of repeated
// ones the last counts.
void jamRestoreSubfields(std::string_view subfields, std::string_view body, MessageRecord& message) {
    std::vector<std::string> top;  // in subfield order; inserted reversed
    std::string end;
    auto line = [](std::string_view key, std::string_view value) {
        std::string result;
        result.reserve(key.size() + value.size() + 1);
        result.append(key).append(value).push_back('\r');
        return result;
    };
    auto address = [](std::string_view value, FtnAddress& out) {
        if (auto parsed = parseAddressPrefix(value, PointRule::optional)) out = parsed->address;
    };

    size_t pos = 0;
    while (subfields.size() - pos >= sizeof(JamSubfieldHeader)) {
        JamSubfieldHeader header;
        std::memcpy(&header, subfields.data() + pos, sizeof header);
        pos += sizeof header;
        // Compared with the bytes left, since adding a damaged length to pos could overflow.
        // Without a usable length the next header cannot be found, so the walk ends.
        if (header.datLen > subfields.size() - pos) break;
        std::string_view value = subfields.substr(pos, header.datLen);
        pos += header.datLen;
        // pos is already past the value, so the subfields behind an overlong one are still read.
        if (header.datLen > kJamMaxSubfieldData) continue;
        switch (header.loId) {
            case kJamSfOAddress: address(value, message.origin); break;
            case kJamSfDAddress: address(value, message.destination); break;
            case kJamSfSenderName: message.fromName.set(value); break;
            case kJamSfReceiverName: message.toName.set(value); break;
            case kJamSfSubject: message.subject.set(value); break;
            case kJamSfMsgId: top.push_back(line(kMsgIdLine, value)); break;
            case kJamSfReplyId: top.push_back(line(kReplyKey, value)); break;
            case kJamSfPid: top.push_back(line(kPidKey, value)); break;
            case kJamSfFlags: top.push_back(line(kFlagsKey, value)); break;
            case kJamSfTzUtcInfo: top.push_back(line(kTzUtcKey, value)); break;
            case kJamSfFtsKludge: top.push_back(line(kKludgeKey, value)); break;
            case kJamSfSeenBy2d: end += line(kSeenByLine, value); break;
            case kJamSfPath2d: end += line(kPathLine, value); break;
            default: break;
        }
    }

    std::string& text = message.text;
    // Cleared before body is appended, so body must not be a view into message.text.
    text.clear();
    // MSGID, REPLY, PID in the subfields come out as PID, REPLY, MSGID.
    for (auto it = top.rbegin(); it != top.rend(); ++it) text += *it;
    text.append(body);
    text += end;
}
