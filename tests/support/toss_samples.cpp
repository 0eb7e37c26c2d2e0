/*
 * Builds the record files and packets that a toss takes in, and reads back what it stored. The
 * file writers share one pattern: open a RecordFile, fill its record buffer, insert the record,
 * close, and return false at the first step that fails. Message samples are plain values until
 * packetFile packs them behind a header. The Hudson and JAM readers walk the raw bytes of the base
 * files by structure size, while .MSG files and packets go through the program's own readers; all
 * of them end in StoredMessage values. Readers skip what they can't read instead of reporting it,
 * so trouble shows as missing messages or text.
 */
#include "support/toss_samples.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

#include "common/address/ftn_address.h"
#include "common/message/message_record.h"
#include "common/text/wildcard.h"
#include "config/records/record_file.h"
#include "msgbase/hudson/hudson_records.h"
#include "msgbase/jam/jam_records.h"
#include "msgbase/msg/msg_file.h"
#include "msgbase/msg/msg_files.h"
#include "platform/directory.h"
#include "support/test_system.h"
#include "transport/packets/packet_reader.h"

namespace {

// The first byte of the field is the length and the text follows without a terminator. N is taken
// from the array, so fields of different sizes share this code.
template <size_t N>
std::string lengthPrefixed(const uint8_t (&field)[N]) {
    // A length byte larger than the field is cut to the room behind it: in a field of 36 bytes, a
    // length of 200 gives 35 characters.
    const size_t length = field[0] < N ? field[0] : N - 1;
    return std::string(reinterpret_cast<const char*>(field) + 1, length);
}

// One RecordFile reuses its buffer for record after record. Without the zeroing, a shorter export
// list would be followed by the entries left from the area before it.
void clearBuffer(RecordFile& file) { std::fill(file.recordBuffer().begin(), file.recordBuffer().end(), 0); }

// The short form used in SEEN-BY, PATH and INTL lines: 2:5020/999 gives "5020/999", with zone and
// point left out.
std::string netNode(FtnAddress a) { return std::to_string(a.net) + "/" + std::to_string(a.node); }

// Leaves board at 0, since a Hudson board has no place in the formats read through MessageRecord.
// For packets the two addresses set here are replaced afterwards.
StoredMessage fromRecord(const MessageRecord& record) {
    StoredMessage m;
    m.from = record.fromName.view();
    m.to = record.toName.view();
    m.subject = record.subject.view();
    m.text = record.text;
    m.origin = record.origin;
    m.destination = record.destination;
    m.attribute = record.attribute;
    return m;
}

}  // namespace

NodeRecord sampleNode(FtnAddress address, const char* password, uint16_t writeLevel) {
    NodeRecord n{};
    // The signature is two bytes with no terminator, hence a copy of exactly 2.
    std::memcpy(n.signature, "NO", 2);
    n.node = address;
    n.capability = kNodeType2Plus;
    n.options = kNodeActive;
    n.writeLevel = writeLevel;
    n.packetPwd.set(password);
    n.sysopName.set("Node Sysop");
    // 0xFF means no archiver, so mail for the node stays in loose packets. The zeroed record would
    // hold 0 here, so the value must be set.
    n.archiver = 0xFF;
    return n;
}

bool writeAreaFile(const TestSystem& system, const std::vector<AreaSetup>& areas) {
    RecordFile file;
    RecordFileOptions options;
    // The length of an area record depends on maxExports, so it must be the value the programs
    // find in the configuration; set config.maxExports before calling this.
    options.maxExports = system.config.maxExports;
    if (file.openRecordFile(system.root, RecordFileKind::areas, options) != RecordFileStatus::ok) return false;
    for (const AreaSetup& a : areas) {
        clearBuffer(file);
        AreaRecord& r = file.areaRecord();
        r.areaName.set(a.tag);
        r.comment.set(a.comment);
        r.options = a.options;
        r.board = a.board;
        r.maxMsgs = a.maxMsgs;
        r.daysOld = a.daysOld;
        r.daysRcvd = a.daysRcvd;
        // Below the root relative to it, as a system that can be moved has them.
        const bool below = a.jam.starts_with(system.root) && a.jam.size() > system.root.size();
        // Since root ends in '/', the cut leaves no leading slash: with root "/tmp/t/", the base
        // "/tmp/t/msgbase/c.new" is stored as "msgbase/c.new". A path outside root is kept whole.
        r.jamBase.set(below ? a.jam.substr(system.root.size()) : a.jam);
        r.writeLevel = a.writeLevel;
        r.groupMask = a.groupMask;
        r.originLine.set("Sample origin");
        auto exports = file.exportEntries();
        // Stops at the shorter of the two lists: exports beyond the capacity of the record are
        // dropped silently, and unused entries stay zero.
        for (size_t i = 0; i < a.exports.size() && i < exports.size(); ++i) exports[i] = a.exports[i];
        // Inserting at recordCount() appends, so the file keeps the order of the list and nothing
        // is sorted. Unlike the area defaults, records already in an opened file are not dropped
        // first.
        if (!file.insertRecord(file.recordCount())) return false;
    }
    return file.closeRecordFile();
}

bool writeAreaDefaultsFile(const TestSystem& system, uint16_t boardType, const std::string& jamPrefix, uint16_t options,
                           const std::string& origin) {
    RecordFile file;
    RecordFileOptions fileOptions;
    fileOptions.maxExports = system.config.maxExports;
    if (file.openRecordFile(system.root, RecordFileKind::areaDefaults, fileOptions) != RecordFileStatus::ok)
        return false;
    AreaRecord& defaults = file.areaRecord();
    defaults.board = boardType;
    defaults.jamBase.set(jamPrefix);
    defaults.options = options;
    defaults.originLine.set(origin);
    // The count is set to 0 first so that a second call replaces the defaults instead of adding a
    // record. The chain stops at the first step that fails.
    return file.setRecordCount(0) && file.insertRecord(0) && file.closeRecordFile();
}

bool writeNodeFile(const TestSystem& system, const std::vector<NodeRecord>& nodes) {
    RecordFile file;
    if (file.openRecordFile(system.root, RecordFileKind::nodes) != RecordFileStatus::ok) return false;
    for (const NodeRecord& n : nodes) {
        clearBuffer(file);
        file.nodeRecord() = n;
        if (!file.insertRecord(file.recordCount())) return false;
    }
    return file.closeRecordFile();
}

std::string packetFile(const PacketHeader& header, const std::vector<PackedMessageSample>& messages) {
    std::string bytes = headerBytes(header);
    for (const PackedMessageSample& m : messages) bytes += packedMessage(m);
    // The end mark is a zero word where the next message's type would stand, so an empty list
    // still gives a complete packet. It is built by count because a literal of zero bytes would
    // append nothing.
    return bytes + std::string(2, '\0');
}

PackedMessageSample echoMessage(const std::string& tag, const std::string& body, FtnAddress from) {
    PackedMessageSample m;
    m.origNet = from.net;
    m.origNode = from.node;
    // Net and node of the test system's main address; a packed message header has no room for the
    // zone.
    m.destNet = 5020;
    m.destNode = 999;
    m.to = "All";
    m.from = "Echo Writer";
    m.subject = "About " + body.substr(0, 40);
    // AREA must be the first line, and the control lines around the body follow the usual echomail
    // order. The MSGID number is a hash of the body cut to 24 bits, so the same body from the same
    // sender gives the same MSGID; messages meant to be distinct need different bodies.
    m.text = "AREA:" + tag + "\r\x01MSGID: " + formatAddress(from) + " " +
             std::to_string(std::hash<std::string>{}(body)&0xFFFFFF) + "\r" + body +
             "\r--- sample\r * Origin: sample (" + formatAddress(from) + ")\rSEEN-BY: " + netNode(from) +
             "\r\x01PATH: " + netNode(from) + "\r";
    return m;
}

PackedMessageSample netMessage(FtnAddress from, FtnAddress to, const std::string& toName, const std::string& body) {
    PackedMessageSample m;
    m.origNet = from.net;
    m.origNode = from.node;
    m.destNet = to.net;
    m.destNode = to.node;
    m.to = toName;
    m.from = "Net Writer";
    m.subject = "Netmail " + body.substr(0, 40);
    // INTL carries the zones that the packed header lacks, destination first: from 2:5020/1 to
    // 2:5020/999 it reads "INTL 2:5020/999 2:5020/1". Points are not written anywhere in the
    // message.
    m.text = "\x01INTL " + std::to_string(to.zone) + ":" + netNode(to) + " " + std::to_string(from.zone) + ":" +
             netNode(from) + "\r" + body + "\r";
    return m;
}

std::string packetDateNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Month names are spelled out here because the packet format wants the English ones whatever
    // the locale.
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[32];
    // Gives for example "16 Feb 23  08:09:05", with two spaces before the time: 19 characters,
    // which with the terminator fill the 20 bytes of the packet's date field. tm_year counts from
    // 1900, so 123 becomes 23.
    std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", local.tm_mday, kMonths[local.tm_mon],
                  local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// The directory is joined to the file names as it is and must end in '/'.
std::vector<StoredMessage> hudsonMessages(const std::string& messageBaseDir, unsigned board) {
    const std::string headers = readFile(messageBaseDir + "msghdr.bbs");
    const std::string texts = readFile(messageBaseDir + "msgtxt.bbs");
    std::vector<StoredMessage> found;
    // The condition asks for a whole header, so an incomplete one at the end of the file is
    // ignored.
    for (size_t at = 0; at + sizeof(HudsonHeader) <= headers.size(); at += sizeof(HudsonHeader)) {
        HudsonHeader h;
        std::memcpy(&h, headers.data() + at, sizeof h);
        if ((h.msgAttr & kHudsonDeleted) || (board != 0 && h.board != board)) continue;
        StoredMessage m;
        m.board = h.board;
        m.to = lengthPrefixed(h.whoTo);
        m.from = lengthPrefixed(h.whoFrom);
        m.subject = lengthPrefixed(h.subject);
        // The text is a run of numRecs fixed-size records from startRec on, each with its own
        // length byte: startRec 2 and numRecs 3 join records 2, 3 and 4.
        for (unsigned r = 0; r < h.numRecs; ++r) {
            const size_t rec = (size_t{h.startRec} + r) * sizeof(HudsonTextRecord);
            // A text running past the end of msgtxt.bbs is cut there, and the message is still
            // returned with what was found.
            if (rec + sizeof(HudsonTextRecord) > texts.size()) break;
            // The cast matters where char is signed: a length of 200 would otherwise turn
            // negative, then into a huge count that takes in the rest of the file.
            m.text.append(texts, rec + 1, static_cast<uint8_t>(texts[rec]));
        }
        found.push_back(std::move(m));
    }
    return found;
}

// Walks the .jhr file from header to header without using the index: each message header is
// followed by subfieldLen bytes of subfields, and the next header starts right behind them.
std::vector<StoredMessage> jamMessages(const std::string& basePath) {
    const std::string headers = readFile(basePath + ".jhr");
    const std::string texts = readFile(basePath + ".jdt");
    std::vector<StoredMessage> found;
    size_t at = sizeof(JamBaseHeader);
    while (at + sizeof(JamMessageHeader) <= headers.size()) {
        JamMessageHeader h;
        std::memcpy(&h, headers.data() + at, sizeof h);
        StoredMessage m;
        size_t sf = at + sizeof h;
        const size_t end = sf + h.subfieldLen;
        // If the subfields claim to run past the file, none is read; the message is still
        // returned, and the outer loop then ends because at lies beyond the data.
        while (sf + sizeof(JamSubfieldHeader) <= end && end <= headers.size()) {
            JamSubfieldHeader s;
            std::memcpy(&s, headers.data() + sf, sizeof s);
            const std::string value = headers.substr(sf + sizeof s, s.datLen);
            if (s.loId == kJamSfSenderName) m.from = value;
            // An address that doesn't parse becomes the empty address instead of stopping the
            // read.
            if (s.loId == kJamSfOAddress) m.origin = parseAddress(value, PointRule::optional).value_or(FtnAddress{});
            if (s.loId == kJamSfDAddress)
                m.destination = parseAddress(value, PointRule::optional).value_or(FtnAddress{});
            if (s.loId == kJamSfReceiverName) m.to = value;
            if (s.loId == kJamSfSubject) m.subject = value;
            // SEEN-BY and PATH are added while the subfields are walked, so in the result they
            // stand before the message text.
            if (s.loId == kJamSfSeenBy2d) m.text += "[SEEN-BY " + value + "]";
            if (s.loId == kJamSfPath2d) m.text += "[PATH " + value + "]";
            sf += sizeof s + s.datLen;
        }
        // Widening offset first keeps the sum from wrapping at 32 bits. A text that doesn't lie
        // wholly inside .jdt is left out, not cut.
        if (size_t{h.offset} + h.txtLen <= texts.size()) m.text += texts.substr(h.offset, h.txtLen);
        // Tested only after the subfields, as the walk needs the end of a deleted message too.
        if (!(h.attribute & kJamAttrDeleted)) found.push_back(std::move(m));
        at = end;
    }
    return found;
}

std::vector<StoredMessage> msgFileMessages(const std::string& dir) {
    std::vector<StoredMessage> found;
    for (const MsgEntry& entry : listMsgFiles(dir, kMsgExtension).entries) {
        MessageRecord record(64);
        // A file that can't be read is skipped, so a test that counts messages sees one fewer and
        // no error.
        if (readMsgFile(entry.path, record).status == MsgReadStatus::ok) found.push_back(fromRecord(record));
    }
    return found;
}

// Names are appended to dir directly, so it must end in '/'.
std::vector<StoredMessage> packetMessages(const std::string& dir, const std::string& mask) {
    std::vector<StoredMessage> found;
    // By name, so that the messages of several packets come in the same order on every file system.
    std::vector<std::string> names = listDirectory(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (!matchWildcard(mask, name)) continue;
        // Read as the system the packet is addressed to.
        const std::string bytes = readFile(dir + name);
        // Keeps the copy of the header below from reading past a short file.
        if (bytes.size() < sizeof(PacketHeader)) continue;
        PacketHeader header;
        std::memcpy(&header, bytes.data(), sizeof header);
        ConfigRecord cfg{};
        // The reader gets a configuration whose one address is the packet's own destination, so
        // packets made for any link can be opened. The node lookup below finds nothing for every
        // address.
        cfg.akaList[0].address = decodePacketHeader(header).destination;
        PacketReader reader(cfg, [](const FtnAddress&) -> NodeRecord* { return nullptr; });
        if (reader.openPacket(dir + name, PacketTrust::trusted) != kPacketOk) continue;
        MessageRecord record(64);
        // Any nonzero result ends the packet, and the messages read before it are kept.
        while (reader.readPackedMessage(record) == 0) {
            StoredMessage m = fromRecord(record);
            m.origin = reader.info().origin;
            m.destination = reader.info().destination;
            found.push_back(std::move(m));
        }
        reader.closePacket();
    }
    return found;
}
