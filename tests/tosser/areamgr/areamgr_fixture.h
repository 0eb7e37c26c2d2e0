#pragma once
// A hub with AreaMgr areas and one downlink that manages its links by netmail: requests are dropped into the
// netmail directory (or sent in a packet) and the hub's TolvoW64 answers them.
#include <string>
#include <vector>

#include "config/config_options.h"
#include "config/records/record_file.h"
#include "msgbase/msg/netmail_test_base.h"
#include "platform/process.h"
#include "tosser/toss_system.h"

// An area that lacks kAreaAreaFix, such as FIXED below, cannot be connected or disconnected by a
// request.
inline constexpr uint16_t kMgrArea = kAreaActive | kAreaAreaFix;
inline constexpr uint32_t kGroupA = 0x1;
inline constexpr uint32_t kGroupB = 0x2;

struct StoredArea {
    std::string tag;
    std::vector<ExportEntry> exports;  // the used ones
};

// An uplink of group A whose area manager "AreaFix" (password UPPW) wants "+TAG" lines; its areas file lists
// "TAG description" lines.
inline void setTextUplink(UplinkEntry& u, FtnAddress address, const char* areasFile) {
    u.uplink = address;
    setFieldText(u.areaFixProg, "AreaFix");
    setFieldText(u.areaFixPwd, "UPPW");
    setFieldText(u.areasFileName, areasFile);
    u.areasFileType = 1;
    u.authGroups = kGroupA;
    // Replaces the options of u instead of adding to them; fields not named here keep what the
    // caller had in them.
    u.uplinkOptions = kUplinkAddPlus;
}

// Record 0 of tolvo.ard: new areas get boardType (pass-through, Hudson, JAM), JAM bases below jamPrefix.
inline void writeAreaDefaults(const TestSystem& system, uint16_t boardType, const std::string& jamPrefix) {
    ASSERT_TRUE(writeAreaDefaultsFile(system, boardType, jamPrefix, kAreaTinySeenBy, "Default origin"));
}

// Calls visit with tolvo.ar open at each record in turn.
template <typename Visit>
void visitStoredAreas(const TestSystem& system, Visit visit) {
    RecordFile file;
    RecordFileOptions options;
    options.maxExports = system.config.maxExports;
    if (file.openRecordFile(system.root, RecordFileKind::areas, options) != RecordFileStatus::ok) return;
    for (size_t i = 0; i < file.recordCount() && file.readRecord(i); ++i) visit(file);
}

// The area records of tolvo.ar, in file order.
inline std::vector<AreaRecord> storedAreaRecords(const TestSystem& system) {
    std::vector<AreaRecord> records;
    visitStoredAreas(system, [&](RecordFile& file) { records.push_back(file.areaRecord()); });
    return records;
}

inline std::vector<StoredArea> storedAreas(const TestSystem& system) {
    std::vector<StoredArea> areas;
    visitStoredAreas(system, [&](RecordFile& file) {
        StoredArea a{std::string(file.areaRecord().areaName.view()), {}};
        for (const ExportEntry& e : usedExports(file.exportEntries())) a.exports.push_back(e);
        areas.push_back(std::move(a));
    });
    return areas;
}

inline std::vector<NodeRecord> storedNodes(const TestSystem& system) {
    std::vector<NodeRecord> nodes;
    RecordFile file;
    if (file.openRecordFile(system.root, RecordFileKind::nodes) != RecordFileStatus::ok) return nodes;
    for (size_t i = 0; i < file.recordCount() && file.readRecord(i); ++i) nodes.push_back(file.nodeRecord());
    return nodes;
}

// Moves on by one character after a hit, so overlapping hits count too: "aa" is found twice in
// "aaa".
inline size_t countOf(const std::string& text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The id behind "REPLY: " in a reply, empty when there is none.
inline std::string replyIdOf(const std::string& text) {
    const size_t at = text.find("\x01REPLY: ");
    return at == std::string::npos ? std::string() : text.substr(at + 8, text.find('\r', at) - at - 8);
}

class AreaMgrTest : public ::testing::Test {
protected:
    TossSystem s;

    void SetUp() override {
        ConfigRecord& c = s.config();
        c.mgrOptions = kMgrAllowPassword | kMgrAllowActive | kMgrAllowNotify | kMgrAllowCompression | kMgrAllowPlusAll |
                       kMgrAllowPktPwd;
        setFieldText(c.sysopName, "Hub Sysop");
        // kLinkA has to be added first, because the tests reach its record as s.nodes[0] and as
        // storedNodes()[0].
        NodeRecord& down = s.addNode(kLinkA, "PKTPW");
        down.areaMgrPwd.set("MGRPW");
        down.groupMask = kGroupA;
        down.options |= kNodeAllowRescan;
        s.addNode(kLinkB).groupMask = kGroupA;
        s.addArea({.tag = "ECHO1",
                   .exports = {exportTo(kLinkB)},
                   .options = kMgrArea,
                   .comment = "First echo",
                   .groupMask = kGroupA});
        // From here kLinkA is connected to four areas: ECHO2, ECHO3, FIXED and RO.ECHO. With ECHO1
        // it may see five, and the totals in the replies rest on these numbers.
        s.addArea({.tag = "ECHO2", .exports = {exportTo(kLinkA)}, .options = kMgrArea, .groupMask = kGroupA});
        s.addArea({.tag = "ECHO3", .exports = {exportTo(kLinkA)}, .options = kMgrArea, .groupMask = kGroupA});
        s.addArea({.tag = "FIXED", .exports = {exportTo(kLinkA)}, .options = kAreaActive, .groupMask = kGroupA});
        s.addArea({.tag = "RO.ECHO",
                   .exports = {exportTo(kLinkA, kExportReadOnly)},
                   .options = kMgrArea,
                   .groupMask = kGroupA});
        s.addArea({.tag = "OTHER.GROUP", .options = kMgrArea, .groupMask = kGroupB});
    }

    // A request from origin to the hub's AreaMgr in the netmail directory.
    void request(const std::string& subject, const std::string& lines, FtnAddress origin = kLinkA,
                 const std::string& to = "AreaFix", unsigned number = 1) {
        const std::string text = "\x01INTL 2:5020/999 " + formatAddress(origin) +
                                 "\r\x01MSGID: " + formatAddress(origin) + " 1234abcd\r" + lines;
        // The number is the file name, so a second request with the same number replaces the first
        // one.
        s.dir.write(
            "netmail/" + std::to_string(number) + ".msg",
            rawMsg("Down Sysop", to, subject, "01 Jan 24  10:00:00", kAttrPrivate, text, origin.net, origin.node));
    }

    ProgramResult mgr() const { return runProgram(s.system, "TolvoW64", {"Mgr"}); }

    // From the system as written, for n = 1, 2, ...: dropRequests(), a Mgr killed at counted operation n, a Mgr to
    // the end, then check(n); until a killed run ends by itself or a check fails (the runs' output is added then).
    template <typename Drop, typename Check>
    void killAtEachOperation(int limit, Drop dropRequests, Check check) {
        const std::string root = s.path("");
        const std::string copy = root.substr(0, root.size() - 1) + "-copy";
        ASSERT_TRUE(runProgram({"cp", "-a", root, copy}).succeeded());
        for (int n = 1; n < limit; ++n) {
            ASSERT_TRUE(runProgram({"sh", "-c", "rm -rf \"$0\" && cp -a \"$1\" \"$0\"", root, copy}).succeeded());
            dropRequests();
            const ProgramResult killed =
                runProgramUnder({"env", "TOLVO_FAULT=kill:" + std::to_string(n)}, s.system, "TolvoW64", {"Mgr"});
            const ProgramResult again = mgr();
            ASSERT_EQ(again.exitCode, 0) << "kill:" << n << "\n" << again.output;
            check(n);
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << "kill:" << n << "\n" << killed.output << again.output;
                return;
            }
            if (killed.exitCode == 0) return;
        }
        ADD_FAILURE() << "the kill points did not reach the end of a run";
    }

    // The AreaMgr's replies in the netmail directory, in number order.
    std::vector<StoredMessage> replies(const std::string& subjectPart = "") const {
        std::vector<StoredMessage> out;
        // The part may stand anywhere in the subject, so "Available areas" also finds the
        // "(continued)" pages.
        for (StoredMessage& m : s.msgFiles("netmail/"))
            if (m.from == "Tolvo AreaMgr" && has(m.subject, subjectPart)) out.push_back(std::move(m));
        return out;
    }

    std::vector<ExportEntry> exportsOf(const std::string& tag) const {
        for (StoredArea& a : storedAreas(s.system))
            if (a.tag == tag) return a.exports;
        return {};
    }
    // Also false when there is no area of that name, as exportsOf() then returns an empty list.
    bool connected(const std::string& tag, FtnAddress node) const {
        for (const ExportEntry& e : exportsOf(tag))
            if (e.address == node) return true;
        return false;
    }
};
