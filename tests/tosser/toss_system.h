#pragma once
// A real system directory for running "TolvoW64 Toss": configuration, areas, nodes, packets dropped into the
// inbound or local-packets directory, and readers for what the toss left in the Hudson and JAM bases, the
// netmail directory and the outbound directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/field_text.h"
#include "common/logging.h"
#include "common/message_record.h"
#include "common/wildcard.h"
#include "config/config_options.h"
#include "config/record_file.h"
#include "msgbase/hudson_records.h"
#include "msgbase/jam_records.h"
#include "msgbase/msg_file.h"
#include "msgbase/msg_files.h"
#include "platform/directory.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "transport/packet_builder.h"
#include "transport/packet_reader.h"

inline constexpr uint16_t kTestBadBoard = 1;
inline constexpr uint16_t kTestDupBoard = 2;

struct AreaSpec {
    std::string tag = {};
    uint16_t board = 0;    // Hudson board, 0 = none
    std::string jam = {};  // JAM base path, empty = none
    std::vector<ExportEntry> exports = {};
    uint16_t options = kAreaActive;
    uint16_t writeLevel = 0;
    std::string comment = {};
};

struct StoredMessage {
    std::string from, to, subject, text;
    FtnAddress origin, destination;
    uint16_t attribute = 0;
    unsigned board = 0;
};

inline bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class TossSystem {
public:
    TossSystem() {
        ConfigRecord& c = system.config;
        c.badBoard = kTestBadBoard;
        c.dupBoard = kTestDupBoard;
        c.mailOptions |= kMailDupeDetection;
        c.maxExports = 64;
        c.maxMsgSizeKb = 64;
        c.akaList[0].fakenet = 20999;
        c.mailer = 3;  // flow files, no file-attach netmail
        configureLog({});
    }

    TempDir dir;
    TestSystem system{dir.path()};
    std::vector<AreaSpec> areas;
    std::vector<NodeRecord> nodes;

    ConfigRecord& config() { return system.config; }
    std::string path(const std::string& relative) const { return system.path(relative); }

    NodeRecord& addNode(FtnAddress address, const char* password = "", uint16_t writeLevel = 0) {
        NodeRecord& n = nodes.emplace_back();
        std::memcpy(n.signature, "NO", 2);
        n.node = address;
        n.capability = kNodeType2Plus;
        n.options = kNodeActive;
        n.writeLevel = writeLevel;
        n.packetPwd.set(password);
        n.sysopName.set("Node Sysop");
        n.archiver = 0xFF;  // loose packets: the outbound tests read them directly
        return n;
    }
    AreaSpec& addArea(AreaSpec area) { return areas.emplace_back(std::move(area)); }

    // tolvo.cfg, tolvo.ar (in the given order) and tolvo.nod.
    void write() {
        system.writeConfig();
        {
            RecordFile file;
            RecordFileOptions options;
            options.maxExports = system.config.maxExports;
            ASSERT_EQ(file.openRecordFile(system.root, RecordFileKind::areas, options), RecordFileStatus::ok);
            for (const AreaSpec& a : areas) {
                std::fill(file.recordBuffer().begin(), file.recordBuffer().end(), 0);
                AreaRecord& r = file.areaRecord();
                r.areaName.set(a.tag);
                r.comment.set(a.comment);
                r.options = a.options;
                r.board = a.board;
                r.jamBase.set(a.jam);
                r.writeLevel = a.writeLevel;
                r.originLine.set("Test origin");
                auto exports = file.exportEntries();
                for (size_t i = 0; i < a.exports.size(); ++i) exports[i] = a.exports[i];
                ASSERT_TRUE(file.insertRecord(file.recordCount()));
            }
            ASSERT_TRUE(file.closeRecordFile());
        }
        RecordFile file;
        ASSERT_EQ(file.openRecordFile(system.root, RecordFileKind::nodes), RecordFileStatus::ok);
        for (const NodeRecord& n : nodes) {
            std::fill(file.recordBuffer().begin(), file.recordBuffer().end(), 0);
            file.nodeRecord() = n;
            ASSERT_TRUE(file.insertRecord(file.recordCount()));
        }
        ASSERT_TRUE(file.closeRecordFile());
    }

    // A packet file in relativeDir ("inbound/", "localpkt/") with the messages given.
    void dropPacket(const std::string& relativeDir, const std::string& name, const PacketHeader& header,
                    const std::vector<PackedMessageSpec>& messages) const {
        std::string bytes = headerBytes(header);
        for (const PackedMessageSpec& m : messages) bytes += packedMessage(m);
        bytes += std::string(2, '\0');
        dir.write(relativeDir + name, bytes);
    }

    ProgramResult toss(std::vector<std::string> switches = {}) const {
        std::vector<std::string> args{"Toss"};
        args.insert(args.end(), switches.begin(), switches.end());
        return runProgram(system, "TolvoW64", args);
    }

    std::vector<std::string> filesIn(const std::string& relativeDir) const {
        return listDirectory(path(relativeDir));
    }
    bool exists(const std::string& relative) const { return ::access(path(relative).c_str(), F_OK) == 0; }

    // Messages of the Hudson base on a board (0: all boards), in file order, deleted ones left out.
    std::vector<StoredMessage> hudson(unsigned board = 0) const {
        const std::string headers = readFile(path("msgbase/msghdr.bbs"));
        const std::string texts = readFile(path("msgbase/msgtxt.bbs"));
        std::vector<StoredMessage> found;
        for (size_t at = 0; at + sizeof(HudsonHeader) <= headers.size(); at += sizeof(HudsonHeader)) {
            HudsonHeader h;
            std::memcpy(&h, headers.data() + at, sizeof h);
            if ((h.msgAttr & kHudsonDeleted) || (board != 0 && h.board != board)) continue;
            StoredMessage m;
            m.board = h.board;
            m.to = lengthPrefixed(h.whoTo);
            m.from = lengthPrefixed(h.whoFrom);
            m.subject = lengthPrefixed(h.subject);
            for (unsigned r = 0; r < h.numRecs; ++r) {
                const size_t rec = (size_t{h.startRec} + r) * sizeof(HudsonTextRecord);
                if (rec + sizeof(HudsonTextRecord) > texts.size()) break;
                const auto length = static_cast<uint8_t>(texts[rec]);
                m.text.append(texts, rec + 1, length);
            }
            found.push_back(std::move(m));
        }
        return found;
    }

    // Messages of a JAM base, read from the message headers and texts.
    std::vector<StoredMessage> jam(const std::string& basePath) const {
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
            while (sf + sizeof(JamSubfieldHeader) <= end) {
                JamSubfieldHeader s;
                std::memcpy(&s, headers.data() + sf, sizeof s);
                const std::string value = headers.substr(sf + sizeof s, s.datLen);
                if (s.loId == kJamSfSenderName) m.from = value;
                if (s.loId == kJamSfReceiverName) m.to = value;
                if (s.loId == kJamSfSubject) m.subject = value;
                if (s.loId == kJamSfSeenBy2d) m.text += "[SEEN-BY " + value + "]";
                if (s.loId == kJamSfPath2d) m.text += "[PATH " + value + "]";
                sf += sizeof s + s.datLen;
            }
            if (size_t{h.offset} + h.txtLen <= texts.size()) m.text += texts.substr(h.offset, h.txtLen);
            if (!(h.attribute & kJamAttrDeleted)) found.push_back(std::move(m));
            at = end;
        }
        return found;
    }

    // The .msg files of a directory, in number order.
    std::vector<StoredMessage> msgFiles(const std::string& relativeDir) const {
        std::vector<StoredMessage> found;
        for (const MsgEntry& entry : listMsgFiles(path(relativeDir), kMsgExtension).entries) {
            MessageRecord record(64);
            if (readMsgFile(entry.path, record).status != MsgReadStatus::ok) continue;
            StoredMessage m;
            m.from = record.fromName.view();
            m.to = record.toName.view();
            m.subject = record.subject.view();
            m.text = record.text;
            m.origin = record.origin;
            m.destination = record.destination;
            m.attribute = record.attribute;
            found.push_back(std::move(m));
        }
        return found;
    }

    // Messages of every packet in a directory (outbound packets are left loose for archiver 0xFF nodes).
    std::vector<StoredMessage> packetMessages(const std::string& relativeDir, const std::string& mask = "*.pkt") const {
        std::vector<StoredMessage> found;
        ConfigRecord cfg{};
        PacketReader reader(cfg, [](const FtnAddress&) -> NodeRecord* { return nullptr; });
        for (const std::string& name : filesIn(relativeDir)) {
            if (!matchWildcard(mask, name)) continue;
            if (reader.openPacket(path(relativeDir) + name, true) != kPacketOk) continue;
            MessageRecord record(64);
            while (reader.readPackedMessage(record) == 0) {
                StoredMessage m;
                m.from = record.fromName.view();
                m.to = record.toName.view();
                m.subject = record.subject.view();
                m.text = record.text;
                m.origin = reader.info().origin;
                m.destination = reader.info().destination;
                found.push_back(std::move(m));
            }
            reader.closePacket();
        }
        return found;
    }

private:
    template <size_t N>
    static std::string lengthPrefixed(const uint8_t (&field)[N]) {
        const size_t length = field[0] < N ? field[0] : N - 1;
        return std::string(reinterpret_cast<const char*>(field) + 1, length);
    }
};

// The packet date text of the present moment.
inline std::string packetDateNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[32];
    std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", local.tm_mday, kMonths[local.tm_mon],
                  local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// An echomail message of an area from a sender to this system (2:5020/999).
inline PackedMessageSpec echoMessage(const std::string& tag, const std::string& body, FtnAddress from) {
    PackedMessageSpec m;
    m.origNet = from.net;
    m.origNode = from.node;
    m.destNet = 5020;
    m.destNode = 999;
    m.to = "All";
    m.from = "Echo Writer";
    m.subject = "About " + body;
    m.text = "AREA:" + tag + "\r\x01MSGID: " + formatAddress(from) + " " + std::to_string(std::hash<std::string>{}(body) & 0xFFFFFF) +
             "\r" + body + "\r--- test\r * Origin: test (" + formatAddress(from) + ")\rSEEN-BY: " +
             std::to_string(from.net) + "/" + std::to_string(from.node) + "\r\x01PATH: " + std::to_string(from.net) +
             "/" + std::to_string(from.node) + "\r";
    return m;
}

inline PackedMessageSpec netMessage(FtnAddress from, FtnAddress to, const std::string& toName, const std::string& body) {
    PackedMessageSpec m;
    m.origNet = from.net;
    m.origNode = from.node;
    m.destNet = to.net;
    m.destNode = to.node;
    m.to = toName;
    m.from = "Net Writer";
    m.subject = "Netmail " + body;
    m.text = "\x01INTL " + std::to_string(to.zone) + ":" + std::to_string(to.net) + "/" + std::to_string(to.node) +
             " " + std::to_string(from.zone) + ":" + std::to_string(from.net) + "/" + std::to_string(from.node) +
             "\r" + body + "\r";
    return m;
}

inline const FtnAddress kUs{2, 5020, 999, 0};
inline const FtnAddress kLinkA{2, 5020, 1, 0};
inline const FtnAddress kLinkB{2, 5020, 2, 0};
inline const FtnAddress kLinkC{2, 5020, 3, 0};

inline ExportEntry exportTo(FtnAddress a, uint16_t flags = 0) { return ExportEntry{a, flags}; }

// Three links: A (with a packet password) feeds a Hudson, a JAM and a pass-through area, B and C take them.
class TossRunTest : public ::testing::Test {
protected:
    TossSystem s;

    void SetUp() override {
        s.addNode(kLinkA, "SECRET");
        s.addNode(kLinkB);
        s.addNode(kLinkC);
        s.addArea({.tag = "HUDSON.ECHO", .board = 10, .exports = {exportTo(kLinkA), exportTo(kLinkB)}});
        s.addArea({.tag = "JAM.ECHO", .jam = s.path("msgbase/jamecho"), .exports = {exportTo(kLinkA)}});
        s.addArea({.tag = "PASS.ECHO", .exports = {exportTo(kLinkA), exportTo(kLinkC)}});
    }

    PacketHeader fromA() const { return type2PlusHeader(kLinkA, kUs, "SECRET"); }
};

