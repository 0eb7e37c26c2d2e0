#include "transport/packets/packet_writer.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "common/message/message_lines.h"
#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/text/text_compare.h"
#include "config/config_options.h"
#include "config/config_record.h"
#include "config/records/area_record.h"
#include "transport/links/export_map.h"
#include "transport/links/link_table.h"

namespace {

constexpr std::string_view kMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr char kNul = '\0';

// The parts of one packed message, gathered into the link's packet: nothing is appended to the
// message's own text buffer.
class PackedParts {
public:
    // Stores a view, not a copy, so the data must stay alive and unchanged until appendTo has run.
    // Empty pieces take no slot. Echomail fills at most nine of the twelve slots: header, date,
    // three fields, text, SEEN-BY, PATH and NUL.
    void add(const void* data, size_t size) {
        if (size == 0) return;
        parts_[count_++] = std::string_view(static_cast<const char*>(data), size);
    }
    void add(std::string_view text) { add(text.data(), text.size()); }
    // A fixed field with its terminating NUL.
    template <class Field>
    void addField(const Field& field) {
        add(field.c_str(), field.size() + 1);
    }

    bool appendTo(OutboundPacket& packet) const {
        bool ok = true;
        // The first failed append ends the loop, so no later part is written behind a gap.
        for (size_t i = 0; i < count_ && ok; ++i) ok = appendToPacket(packet, parts_[i]);
        return ok;
    }

private:
    std::array<std::string_view, 12> parts_{};
    size_t count_ = 0;
};

// The date text the node is sent: reformatted (filled once per message) or as received.
const FixedText<23>* receivedDate(const MessageRecord& message, bool reformat) {
    return (reformat || message.dateText.empty()) ? nullptr : &message.dateText;
}

void addDate(PackedParts& parts, MessageRecord& message, bool reformat) {
    if (const FixedText<23>* received = receivedDate(message, reformat)) {
        parts.addField(*received);
        return;
    }
    // The first link that needs the reformatted date fills it in and later links reuse it. A
    // change to the message's date fields after that would not show in the packets.
    if (message.formattedDate.empty()) message.formattedDate.set(packetDateText(message));
    parts.addField(message.formattedDate);
}

void addNamesAndSubject(PackedParts& parts, const MessageRecord& message) {
    parts.addField(message.toName);
    parts.addField(message.fromName);
    parts.addField(message.subject);
}

constexpr std::string_view kNetmailKludges[] = {"\x01INTL",
                                                "\x01"
                                                "FMPT",
                                                "\x01TOPT"};

// One pass over the kludge lines only: echomail almost never carries a netmail kludge, and
// the search per kludge below would walk the whole text three times.
bool hasNetmailKludge(std::string_view text) {
    for (size_t from = 0;;) {
        // The search runs on the rest of the text, so the result counts from the search position
        // and has to be added to it: a hit at 5 after starting at 40 is offset 45.
        size_t found = findLine(text.substr(from), "\x01");
        if (found == std::string_view::npos) return false;
        size_t at = from + found;
        for (std::string_view kludge : kNetmailKludges)
            if (text.substr(at).starts_with(kludge)) return true;
        size_t end = findLineEnd(text, at);
        if (end == std::string_view::npos) return false;
        from = end + 1;
    }
}

// Logs, and with "Remove netmail kludges" removes, INTL, FMPT and TOPT lines of echomail.
void handleNetmailKludges(MessageRecord& message, bool remove) {
    if (!hasNetmailKludge(message.text)) return;
    for (std::string_view kludge : kNetmailKludges) {
        size_t from = 0;
        for (;;) {
            size_t found = findLine(std::string_view(message.text).substr(from), kludge);
            if (found == std::string_view::npos) break;
            size_t at = from + found;
            size_t end = findLineEnd(message.text, at);
            std::string_view line =
                std::string_view(message.text)
                    .substr(at + 1, (end == std::string::npos ? message.text.size() : end) - at - 1);
            // The logged line starts after the \x01 byte and is cut at 60 characters. With the
            // kludge at offset 10 and the line end at 30, the line is the 19 characters from
            // offset 11.
            std::string text = "Warning: Found netmail kludge in echomail: " + std::string(line.substr(0, 60));
            if (remove) {
                logMessage(text + " -> Removed it.", LOG_INBOUND | LOG_OUTBOUND);
                deleteFirstLine(message.text, at);
                // After a removal the following line has moved up to this offset, so the search
                // resumes right here. A line that is kept has to be stepped over by one character
                // instead, or it would be found again without end.
                from = at;
            } else {
                logMessage(text, LOG_INBOUND | LOG_OUTBOUND);
                from = at + 1;
            }
        }
    }
}

void endWithOneCr(std::string& text) {
    // Replaces all trailing CRs and LFs by a single CR, so the SEEN-BY text appended next begins
    // on a line of its own. "Hi\r\n\r" becomes "Hi\r"; an empty text, or one of line ends only,
    // becomes "\r".
    size_t end = text.find_last_not_of("\r\n");
    text.resize(end == std::string::npos ? 0 : end + 1);
    text.push_back('\r');
}

}  // namespace

PackedMessageHeader packedMessageHeader(const MessageRecord& message) {
    PackedMessageHeader h;
    h.origNode = message.origin.node;
    h.destNode = message.destination.node;
    h.origNet = message.origin.net;
    h.destNet = message.destination.net;
    h.attribute = message.attribute;
    h.cost = message.cost;
    return h;
}

std::string packetDateText(const MessageRecord& message) {
    // A month outside 1 to 12 falls back to January, which keeps the offset into the name table
    // valid: month 3 gives offset 6, "Mar". The remainders by 100 hold the other fields to two
    // digits, so the text always has the 19 characters of "05 Mar 24  07:08:09".
    unsigned month = message.month >= 1 && message.month <= 12 ? message.month : 1;
    char text[40];
    std::snprintf(text, sizeof text, "%02u %.3s %02u  %02u:%02u:%02u", message.day % 100u,
                  kMonthNames.data() + 3 * (month - 1), message.year % 100u, message.hour % 100u, message.minute % 100u,
                  message.second % 100u);
    return text;
}

int writeEchomail(PacketOutput& out, MessageRecord& message, uint16_t areaOptions, const ExportBits& exportBits) {
    // Kludges and line ends are dealt with before the loop, so all links get the same text and a
    // kludge is logged once per message, not once per link.
    handleNetmailKludges(message, (out.config.mailOptions & kMailRemoveNetmailKludges) != 0);
    const PackedMessageHeader header = packedMessageHeader(message);
    endWithOneCr(message.text);
    const uint64_t limit = packetSizeLimit(out.config);

    int result = 0;
    exportBits.forEachReceiver([&](size_t index) {
        // The callback cannot stop the iteration, so after a failure it returns at once for the
        // remaining links. Receiver numbers beyond the link table are ignored.
        if (result != 0 || index >= out.links.size()) return;
        LinkEntry& link = out.links[index];
        const NodeRecord& node = *link.node;
        if (!nodeTakesEchomail(node, message.toName.view())) return;
        if (!openLinkPacket(out, link)) {
            result = 1;
            return;
        }
        // A message written here has no destination yet (Scan): each link's copy is addressed to the link.
        PackedMessageHeader linkHeader = header;
        if (linkHeader.destNet == 0 && linkHeader.destNode == 0) {
            linkHeader.destNet = link.linkAddress.net;
            linkHeader.destNode = link.linkAddress.node;
        }
        // Lives inside the callback because it holds views of this link's header; it must be
        // appended before the callback returns.
        PackedParts parts;
        parts.add(&linkHeader, sizeof linkHeader);
        addDate(parts, message, (node.options & kNodeReformatDate) != 0);
        addNamesAndSubject(parts, message);
        parts.add(message.text);
        // Either the area or the node can ask for the tiny SEEN-BY, while the PATH form below
        // depends on the area alone.
        const bool tinySeenBy = (areaOptions & kAreaTinySeenBy) || (node.options & kNodeTinySeenBy);
        parts.add(tinySeenBy ? message.tinySeenBy : message.seenBy);
        parts.add((areaOptions & kAreaTinyPath) ? message.ownPath : message.path);
        parts.add(&kNul, 1);
        OutboundPacket& packet = link.packet;
        if (!parts.appendTo(packet)) {
            logMessage("Cannot write to PKT file.", LOG_ALWAYS);
            result = 1;
            return;
        }
        // Counted before the size check, since the message is already in the packet. The limit is
        // tested after the append, so a packet can exceed it by part of its last message; a limit
        // of 0 switches the test off.
        ++link.msgsSent;
        // A failed end mark leaves the handle closed.
        if (limit != 0 && static_cast<uint64_t>(packet.length) >= limit && !finishForSizeLimit(out, link)) {
            logMessage("Cannot write to PKT file.", LOG_ALWAYS);
            result = 1;
        }
    });
    return result;
}

int writeNetmailPacket(PacketOutput& out, MessageRecord& message, LinkEntry& link) {
    OutboundPacket& packet = link.packet;
    const bool existed = !packet.currentName.empty();
    if (!openLinkPacket(out, link)) {
        logMessage(existed ? "Cannot open netmail PKT file" : "Cannot create new netmail PKT file", LOG_ALWAYS);
        return 1;
    }
    const PackedMessageHeader header = packedMessageHeader(message);
    PackedParts parts;
    parts.add(&header, sizeof header);
    addDate(parts, message, (link.node->options & kNodeReformatDate) != 0);
    addNamesAndSubject(parts, message);
    parts.add(message.text);
    parts.add(&kNul, 1);
    // Netmail is written at once, after what the packet gathered before it.
    if (!parts.appendTo(packet) || !flushPacket(packet)) {
        logMessage("ERROR: Cannot write to PKT file", LOG_ALWAYS);
        return 1;
    }
    const int64_t size = packet.handle.size();
    if (size <= 0) {
        logMessage("ERROR: Cannot determine length of file", LOG_ALWAYS);
        return 1;
    }
    packet.length = size;
    const uint64_t limit = packetSizeLimit(out.config);
    // Netmail is committed at once: what was written so far stays whatever happens next.
    out.committedBytes += static_cast<uint64_t>(size) - packet.committedLength;
    packet.committedLength = static_cast<uint32_t>(size);
    if (limit != 0 && static_cast<uint64_t>(size) >= limit) {
        if (finishForSizeLimit(out, link)) return 0;
        logMessage("ERROR: Cannot write to PKT file", LOG_ALWAYS);  // the handle is closed
        return 1;
    }
    static_cast<void>(packet.handle.close());  // synced by name at the commit
    return 0;
}
