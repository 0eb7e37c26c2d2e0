// BCL files: a list from an uplink replaces its areas file (with the report), a list whose sender is not proven is
// refused, and nodes get lists of the areas they may have.
#include <cstring>

#include "config/config_write_back.h"
#include "msgbase/msg/msg_header.h"
#include "platform/directory.h"
#include "platform/process.h"
#include "tosser/areamgr/areamgr_fixture.h"
#include "tosser/uplinks/bcl_file.h"
#include "tosser/uplinks/uplink_search.h"

namespace {

// The header's bytes are written as they lie in memory, followed by the entries with nothing
// between them.
std::string bclBytes(const FtnAddress& origin, uint32_t listType, const std::vector<BclEntry>& entries) {
    const BclHeader header = makeBclHeader("Uplink Tosser 1.0", origin, 1700000000, listType);
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    for (const BclEntry& e : entries) bytes += bclEntryBytes(e);
    return bytes;
}

// Gives an empty list both for a file that cannot be opened and for one without entries, so a
// caller has to check the size before it uses an element.
std::vector<BclEntry> readList(const std::string& path) {
    std::optional<BclFile> bcl = openBclFile(path);
    if (!bcl) return {};
    size_t width = 0;
    return readBclList(*bcl, width);
}

class BclTest : public AreaMgrTest {
protected:
    void SetUp() override {
        AreaMgrTest::SetUp();
        // The uplink is kLinkA, which the base fixture already defines as a node with the packet
        // password PKTPW. That is why a packet from it can prove the origin of a list.
        UplinkEntry& u = s.config().uplinks[0];
        u.uplink = kLinkA;
        setFieldText(u.areaFixProg, "AreaFix");
        setFieldText(u.areasFileName, "old.bcl");
        u.areasFileType = kAreasFileBcl;
        u.authGroups = kGroupA;
        // Type 1 reports the differences from the previous list. Later tests use 2 for a report of
        // all entries and 0 for no report.
        u.bclReportType = 1;
        s.dir.write("old.bcl", bclBytes(kLinkA, kBclFullList,
                                        {{kBclWritten, "GONE", "Removed one"},
                                         {kBclWritten, "KEPT", "Same"},
                                         {kBclWritten, "RENAMED", "Old text"}}));
    }

    // Compared with old.bcl this has one entry of each kind: ADDED is new, KEPT is unchanged,
    // RENAMED has another description, and GONE is missing.
    const std::string newList = bclBytes(
        kLinkA, kBclFullList,
        {{kBclWritten, "ADDED", "Brand new"}, {kBclWritten, "KEPT", "Same"}, {kBclWritten, "RENAMED", "New text"}});

    // A zip bundle in inbound with a packet from the uplink (password given) and the list.
    void bundle(const char* password, const std::string& list) {
        // The packet holds no messages; it is there only to carry the password. It and the list
        // are first written to the system directory, then packed without their paths (-j) and
        // removed, so that the bundle is the only copy.
        s.dropPacket("", "00000001.pkt", type2PlusHeader(kLinkA, kUs, password), {});
        s.dir.write("list.bcl", list);
        ASSERT_TRUE(
            runProgram({"zip", "-j", "-q", s.path("inbound/00000001.su0"), s.path("00000001.pkt"), s.path("list.bcl")})
                .succeeded());
        ::unlink(s.path("00000001.pkt").c_str());
        ::unlink(s.path("list.bcl").c_str());
    }

    // The first uplink's areas file as tolvo.cfg names it now.
    std::string storedAreasFileName() const {
        // Reads the field straight from the bytes of tolvo.cfg, at the start of the uplink table
        // plus the field's offset in the first entry. strnlen stops at the field's size, since a
        // name that fills it completely has no end byte. A file too short to hold the field gives
        // an empty name.
        const std::string cfg = readFile(s.path("tolvo.cfg"));
        const size_t at = kUplinkTableRange.offset + offsetof(UplinkEntry, areasFileName);
        if (cfg.size() < at + sizeof(UplinkEntry::areasFileName)) return {};
        return std::string(cfg.c_str() + at, strnlen(cfg.c_str() + at, sizeof(UplinkEntry::areasFileName)));
    }

    // Checks what all refusals share: the old list stays configured and present, and the new one
    // remains in inbound under a suffix that tells the reason. The configuration is written here,
    // so a test has to change it before the call.
    void expectRefused(const char* password, FtnAddress origin, const std::string& suffix, const std::string& logLine) {
        s.write();
        bundle(password, bclBytes(origin, kBclFullList, {{kBclWritten, "FORGED", "Not from the uplink"}}));
        ASSERT_EQ(s.toss().exitCode, 0);
        EXPECT_EQ(storedAreasFileName(), "old.bcl");
        EXPECT_TRUE(s.exists("old.bcl"));
        EXPECT_TRUE(s.exists("inbound/list.bcl" + suffix));
        EXPECT_TRUE(has(readFile(s.path("tolvo.log")), logLine));
    }
};

TEST_F(BclTest, AListFromTheUplinkReplacesItsAreasFileWithAReport) {
    s.write();
    bundle("PKTPW", newList);
    const ProgramResult run = s.toss();
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string name = storedAreasFileName();
    // The new name is made up during the run, so only its pattern of eight characters and the
    // extension can be checked.
    ASSERT_TRUE(matchFileMask("????????.bcl", name)) << name;
    EXPECT_FALSE(s.exists("old.bcl"));
    EXPECT_EQ(readFile(s.path(name)), newList);
    // Nothing may stay behind in inbound, neither the bundle nor the packet and list unpacked from
    // it.
    EXPECT_TRUE(s.filesIn("inbound/").empty());

    const std::string log = readFile(s.path("tolvo.log"));
    EXPECT_TRUE(has(log, "New BCL file [list.bcl] received from: 2:5020/1"));
    EXPECT_TRUE(has(log, "Saved as: " + s.path(name) + " " + std::to_string(newList.size()) + ", 20")) << log;
    EXPECT_TRUE(has(log, "Replaces: " + s.path("old.bcl") + " "));
    std::vector<StoredMessage> reports;
    for (StoredMessage& m : s.msgFiles("netmail/"))
        if (m.subject == "BCL receive report") reports.push_back(std::move(m));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].from, "Tolvo Toss");
    EXPECT_EQ(reports[0].to, "Hub Sysop");
    const std::string& t = reports[0].text;
    EXPECT_TRUE(has(t,
                    "\rFrom node            : 2:5020/1\rReceived file        : list.bcl\r"
                    "Replaces             : old.bcl\rSaved as             : " +
                        name + "\rSending software     : Uplink Tosser 1.0\r"))
        << t;
    // The tag column is as wide as the longest tag shown, here RENAMED with 7 characters. KEPT is
    // left out because it did not change, yet the number of conferences counts all three entries
    // of the new list.
    EXPECT_TRUE(has(t,
                    "Type                 : Full list\rNumber of conferences: 3\r\r"
                    "+ ADDED   Brand new\r- GONE    Removed one\r~ RENAMED New text\r\r- = Conference was removed."))
        << t;
    EXPECT_TRUE(has(t, "\x01Via 2:5020/999"));

    // The new list answers requests: a node with "Forward requests" gets ADDED from the uplink.
    ConfigRecord stored = s.system.storedConfig();
    setFieldText(stored.uplinks[0].areasFileName, name);
    NodeRecord node{};
    // The node must share group A with the uplink, whose authGroups is set to it, or ADDED would
    // not be found either.
    node.groupMask = kGroupA;
    EXPECT_EQ(findUplinkForArea(stored, s.system.root, "ADDED", node).index, 0);
    EXPECT_EQ(findUplinkForArea(stored, s.system.root, "GONE", node).index, -1);
}

// The origin in a list is only a text: it counts when a packet with the uplink's password came in the same bundle.
TEST_F(BclTest, AListWithoutAVerifiedPacketOfTheUplinkIsRefused) {
    expectRefused("NOPE", kLinkA, ".not_verified",
                  "Not processed, no packet with a verified password from 2:5020/1 came with it");
}

TEST_F(BclTest, AListFromASystemThatIsNoUplinkIsRefused) {
    // The packet from kLinkA is valid, but the list names kLinkB as its origin. That system is a
    // known node without an entry in the uplink table, so the password alone is not enough.
    expectRefused("PKTPW", kLinkB, ".not_an_uplink",
                  "Not processed, 2:5020/2 is not a configured uplink of this system");
}

TEST_F(BclTest, AListLyingLooseInInboundIsNotTakenAndABadHeaderIsLeftAlone) {
    s.write();
    s.dir.write("inbound/loose.bcl", newList);
    std::string shortOrigin = bclBytes(kLinkA, kBclFullList, {});
    // Replaces the origin text in the header by "2:280", an address without a node number. The
    // zeros written first end the text after these five characters. Unlike a refused list, this
    // file keeps its name.
    std::memset(shortOrigin.data() + 35, 0, 51);
    std::memcpy(shortOrigin.data() + 35, "2:280", 5);
    s.dir.write("inbound/bad.bcl", shortOrigin);
    ASSERT_EQ(s.toss().exitCode, 0);
    EXPECT_EQ(storedAreasFileName(), "old.bcl");
    EXPECT_TRUE(s.exists("inbound/loose.bcl.not_verified"));
    EXPECT_TRUE(s.exists("inbound/bad.bcl"));
}

TEST(BclFormat, EntriesAndBrokenEntries) {
    // Ten bytes of fixed fields, then ECHO1 and Test with an end byte each (6 + 5), then the end
    // byte of an empty third text: 22.
    EXPECT_EQ(bclEntryBytes({kBclWritten, "ECHO1", "Test"}).size(), 22u);
    // A list that ends in an entry too short or without its texts' ends stops there.
    TempDir dir;
    std::string bytes = bclBytes(kLinkA, kBclUpdate, {{kBclWritten | kBclRemoved, "ECHO1", "Test"}});
    const std::string good = bytes;
    // The first two bytes give an entry length of 5, less than the ten bytes of the fixed fields
    // alone.
    bytes += std::string("\x05\x00\x08\x00\x00\x00\x00\x00\x00\x00", 10);
    dir.write("short.bcl", bytes);
    std::string unended = good + bclEntryBytes({kBclWritten, "ECHO2", "x"});
    // Overwrites the end bytes of all three texts: the last byte, the one before it, and the one
    // between ECHO2 and its description. No text in the entry has an end any more.
    unended.back() = 'x', unended[unended.size() - 2] = 'x', unended[unended.size() - 4] = 'x';
    dir.write("unended.bcl", unended);
    std::string noEndByte = bclEntryBytes({kBclWritten, "ECHO2", "x"});
    noEndByte.pop_back();
    // The length in the first byte is lowered along with the data, from 19 to 18. It agrees with
    // the bytes present, so the missing last end byte is the only thing wrong.
    noEndByte[0] = static_cast<char>(noEndByte.size());
    dir.write("no_end_byte.bcl", good + noEndByte);
    // In each file the intact first entry must survive, and the broken one behind it must end the
    // list without being returned.
    for (const char* name : {"short.bcl", "unended.bcl", "no_end_byte.bcl"}) {
        const auto list = readList(dir.path() + "/" + name);
        ASSERT_EQ(list.size(), 1u) << name;
        EXPECT_EQ(list[0].tag, "ECHO1");
        EXPECT_EQ(list[0].flags, kBclWritten | kBclRemoved);
    }
}

TEST_F(AreaMgrTest, BlistGivesTheNodeABclFileOfItsAreas) {
    s.write();
    request("MGRPW", "%BLIST\r");
    ASSERT_EQ(mgr().exitCode, 0);
    std::vector<std::string> lists;
    for (const std::string& name : s.filesIn("outbound/"))
        if (matchFileMask("*.bcl", name)) lists.push_back(name);
    ASSERT_EQ(lists.size(), 1u);
    std::optional<BclFile> bcl = openBclFile(s.path("outbound/" + lists[0]));
    ASSERT_TRUE(bcl);
    EXPECT_EQ(bcl->origin, kUs);
    EXPECT_EQ(uint32_t{bcl->header.listType}, kBclFullList);
    size_t width = 0;
    std::vector<std::string> tags;
    for (const BclEntry& e : readBclList(*bcl, width)) tags.push_back(e.tag + ":" + e.description);
    // Group A only; FIXED (not AreaFix) is offered too, as the list shows every active area of the node's groups.
    EXPECT_EQ(tags, (std::vector<std::string>{"ECHO1:First echo", "ECHO2:", "ECHO3:", "FIXED:", "RO.ECHO:"}));
    EXPECT_TRUE(has(readFile(s.path("tolvo.log")), "Creating BCL file for node 2:5020/1: "));
    // A list sent on request does not touch lastBcl, so it does not delay the next automatic one.
    EXPECT_EQ(uint32_t{storedNodes(s.system)[0].lastBcl}, 0u);
}

TEST_F(AreaMgrTest, AutoBclIsSentOnceInItsInterval) {
    // The interval is read from the node file, so it has to be set before write().
    s.nodes[0].autoBclDays = 7;
    s.write();
    auto countLists = [&] {
        size_t n = 0;
        for (const std::string& name : s.filesIn("outbound/")) n += matchFileMask("*.bcl", name);
        return n;
    };
    ASSERT_EQ(runProgram(s.system, "TolvoW64", {"Scan"}).exitCode, 0);
    EXPECT_EQ(countLists(), 1u);
    // The first scan records when it sent the list. The second one finds that time less than seven
    // days old and sends nothing, so the count stays at 1.
    EXPECT_NE(uint32_t{storedNodes(s.system)[0].lastBcl}, 0u);
    ASSERT_EQ(runProgram(s.system, "TolvoW64", {"Scan"}).exitCode, 0);
    EXPECT_EQ(countLists(), 1u);
}

}  // namespace

namespace {

TEST_F(BclTest, ListAddsTheAreasOfTheUplinksListsThatAreNotCarried) {
    s.config().mgrOptions |= kMgrUplinkAreasList;
    // Replaces the list from SetUp(). ECHO1 is an area the hub has itself, so it must be missing
    // from the answer.
    s.dir.write("old.bcl", bclBytes(kLinkA, kBclFullList,
                                    {{kBclWritten, "ECHO1", "Carried here"},
                                     {kBclWritten, "FAR.AWAY", "Only at the uplink"},
                                     {kBclWritten, "A.VERY.LONG.AREA.TAG.OF.THIRTY", "Long one"}}));
    s.write();
    request("MGRPW", "%LIST\r");
    ASSERT_EQ(mgr().exitCode, 0);
    const auto list = replies("Areas available from uplinks");
    ASSERT_EQ(list.size(), 1u);
    // The tag of 30 characters is too long for the tag column, so its description moves to an
    // indented line of its own.
    EXPECT_TRUE(has(list[0].text,
                    "Available areas from uplinks for 2:5020/1:\r\r"
                    "  FAR.AWAY                  Only at the uplink\r"
                    "  A.VERY.LONG.AREA.TAG.OF.THIRTY\r                            Long one\r"))
        << list[0].text;
    EXPECT_FALSE(has(list[0].text, "Carried here"));
}

TEST_F(BclTest, ListWithoutUplinkAreasOfferedSendsNoUplinkList) {
    s.config().mgrOptions |= kMgrUplinkAreasList;
    // The uplink's only area is already carried, so nothing is left to offer. The node still gets
    // the normal list of areas, but no second message with an empty one.
    s.dir.write("old.bcl", bclBytes(kLinkA, kBclFullList, {{kBclWritten, "ECHO1", "Carried here"}}));
    s.write();
    request("MGRPW", "%LIST\r");
    ASSERT_EQ(mgr().exitCode, 0);
    EXPECT_EQ(replies("Available areas").size(), 1u);
    EXPECT_TRUE(replies("Areas available from uplinks").empty());
}

}  // namespace

namespace {

class BclReportTest : public BclTest {
protected:
    // Tosses a bundle of the uplink with list and returns the report's text.
    std::string reportFor(const std::string& list) {
        // Writes the configuration and tosses once, so a test sets bclReportType before calling
        // this and calls it a single time; a second report would be hidden behind the first.
        s.write();
        bundle("PKTPW", list);
        const ProgramResult run = s.toss();
        EXPECT_EQ(run.exitCode, 0) << run.output;
        for (const StoredMessage& m : s.msgFiles("netmail/"))
            if (m.subject == "BCL receive report") return m.text;
        ADD_FAILURE() << "no report";
        return {};
    }
};

TEST_F(BclReportTest, AnUnchangedFullListSaysSo) {
    // The same three entries as in old.bcl from SetUp().
    const std::string t = reportFor(bclBytes(
        kLinkA, kBclFullList,
        {{kBclWritten, "GONE", "Removed one"}, {kBclWritten, "KEPT", "Same"}, {kBclWritten, "RENAMED", "Old text"}}));
    EXPECT_TRUE(has(t,
                    "Number of conferences: 3\r\r\rThere are no changes in the listed conferences, compared to the "
                    "previous list.\r"))
        << t;
}

TEST_F(BclReportTest, AnUpdateListShowsEachEntryWithoutComparing) {
    const std::string t = reportFor(
        bclBytes(kLinkA, kBclUpdate, {{kBclWritten, "KEPT", "Same"}, {kBclWritten | kBclRemoved, "GONE", "Bye"}}));
    // KEPT is marked with + although the old list has it with the same text: in an update the mark
    // comes from the entry's own flags, and kBclRemoved turns it into a minus.
    EXPECT_TRUE(has(t, "Type                 : Update\rNumber of conferences: 2\r\r+ KEPT Same\r- GONE Bye\r")) << t;
}

TEST_F(BclReportTest, FullReportListsEveryEntry) {
    s.config().uplinks[0].bclReportType = 2;
    const std::string t = reportFor(newList);
    // Entries come in the order of the list, KEPT included, and without change marks.
    EXPECT_TRUE(has(t, "\r\r  ADDED   Brand new\r  KEPT    Same\r  RENAMED New text\r")) << t;
}

TEST_F(BclTest, NoReportTypeWritesNoReport) {
    s.config().uplinks[0].bclReportType = 0;
    s.write();
    bundle("PKTPW", newList);
    ASSERT_EQ(s.toss().exitCode, 0);
    // The list itself is still taken; type 0 only leaves out the report.
    EXPECT_NE(storedAreasFileName(), "old.bcl");
    for (const StoredMessage& m : s.msgFiles("netmail/")) EXPECT_NE(m.subject, "BCL receive report");
}

}  // namespace

namespace {

TEST_F(BclTest, AListInTheLocalPacketsDirectoryIsTaken) {
    s.write();
    // No packet comes with it. The same bytes lying loose in inbound are refused as not verified,
    // so the directory makes the difference.
    s.dir.write("localpkt/local.bcl", newList);
    ASSERT_EQ(s.toss().exitCode, 0);
    const std::string name = storedAreasFileName();
    EXPECT_NE(name, "old.bcl");
    EXPECT_EQ(readFile(s.path(name)), newList);
    EXPECT_FALSE(s.exists("localpkt/local.bcl"));
}

}  // namespace

namespace {

// Toss killed at each file operation in turn while it takes a list: tolvo.cfg always names a whole list, and the
// next run ends with the new one.
TEST(BclKill, TheUplinkIsNeverLeftWithoutItsList) {
    bool received = false;
    // 400 is only an upper bound. The loop ends at the first n for which the interrupted run got
    // far enough to remove the incoming list.
    for (int n = 1; n < 400 && !received; ++n) {
        // Each kill point starts from a newly built system, so nothing from the previous
        // interruption can help or disturb the next.
        struct Run : BclTest {
            void TestBody() override {}
            using BclTest::newList;
            using BclTest::s;
            using BclTest::SetUp;
            using BclTest::storedAreasFileName;
        } c;
        c.SetUp();
        c.s.write();
        c.s.dir.write("localpkt/local.bcl", c.newList);
        runProgramUnder({"env", "TOLVO_FAULT=kill:" + std::to_string(n)}, c.s.system, "TolvoW64", {"Toss"});
        // Looked up before the second toss, because the state right after the kill is what
        // matters: whichever list tolvo.cfg names then, old or new, must open.
        const std::string named = c.storedAreasFileName();
        ASSERT_TRUE(openBclFile(c.s.path(named))) << "kill:" << n << " names " << named;
        // Has to be read before the next toss as well, since that run takes the list anyway and
        // would end the loop at n = 1.
        received = !c.s.exists("localpkt/local.bcl");
        ASSERT_EQ(c.s.toss().exitCode, 0) << "kill:" << n;
        EXPECT_EQ(readFile(c.s.path(c.storedAreasFileName())), c.newList) << "kill:" << n;
    }
    EXPECT_TRUE(received) << "the kill points did not reach the end of the list's receipt";
}

}  // namespace

namespace {

TEST_F(BclTest, AListFromAnUplinkWithATextAreasFileIsRefused) {
    // The entry still names kLinkA, but as an uplink whose areas file is a text. A BCL file must
    // not replace that, so the sender counts as no uplink here.
    s.config().uplinks[0].areasFileType = kAreasFileTagLines;
    expectRefused("PKTPW", kLinkA, ".not_an_uplink",
                  "Not processed, 2:5020/1 is not a configured uplink of this system");
}

}  // namespace

namespace {

// A list of one 65,500-character tag and 65,534 short ones (0.9 MB), under a 512 MB address space: the report is
// built from bounded lines and cut at its limit, and the list is saved.
TEST_F(BclReportTest, AHugeTagAndSixtyFiveThousandEntriesGiveABoundedReport) {
    std::vector<BclEntry> entries;
    // With ten bytes of fixed fields, the texts and their end bytes this entry has 65,517 bytes,
    // which still fits a 16-bit length. The short entries take 14 bytes each, 917,476 together,
    // which keeps the list below the million checked next.
    entries.push_back({kBclWritten, std::string(65500, 'L'), "long"});
    for (int i = 0; i < 65534; ++i) entries.push_back({kBclWritten, std::string(1, char('A' + i % 26)), ""});
    const std::string list = bclBytes(kLinkA, kBclFullList, entries);
    ASSERT_LT(list.size(), 1000000u);
    s.write();
    bundle("PKTPW", list);
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    const std::vector<std::string> limit{};  // a sanitizer's shadow memory does not fit a small address space
#else
    const std::vector<std::string> limit{"prlimit", "--as=536870912"};
#endif
#else
    const std::vector<std::string> limit{"prlimit", "--as=536870912"};
#endif
    const ProgramResult run = limit.empty() ? s.toss() : runProgramUnder(limit, s.system, "TolvoW64", {"Toss"});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    EXPECT_EQ(readFile(s.path(storedAreasFileName())), list);
    EXPECT_TRUE(s.filesIn("inbound/").empty());
    // Read raw: the report is larger than the test's message record.
    std::string report;
    for (const std::string& name : s.filesIn("netmail/")) {
        const std::string bytes = readFile(s.path("netmail/" + name));
        // The subject is searched for in the header part only, so a message that merely mentions
        // the report in its text is not picked.
        if (bytes.size() > kMsgHeaderSize && has(bytes.substr(0, kMsgHeaderSize), "BCL receive report"))
            report = bytes.substr(kMsgHeaderSize);
    }
    // Uncut, 65,535 lines of at least 54 characters would take over 3.5 million, so the limit is
    // certain to be reached.
    EXPECT_LE(report.size(), 1000000u);
    EXPECT_TRUE(has(report, "Number of conferences: 65535\r\r")) << report.substr(0, 600);
    // The huge tag is cut to 50 characters, and that sets the column width: the tag A in the next
    // check is filled up with 49 blanks, followed by the separating blank and an empty
    // description.
    EXPECT_TRUE(has(report, "\r+ " + std::string(50, 'L') + " long\r"));
    EXPECT_TRUE(has(report, "\r+ A" + std::string(49, ' ') + " \r"));
    EXPECT_TRUE(has(report, "\r\r... list truncated\r"));
}

// Lists that can never be taken are set aside with a line in the log, and the uplink keeps its list.
TEST_F(BclTest, ListsThatCannotBeTakenAreSetAside) {
    struct Case {
        const char* what;
        std::string file;  // below the system directory
        int64_t size;      // the list is cut or grown (with zeros) to this
        const char* suffix;
        const char* logLine;
        const char* report;  // a part of the report, or null for none
    };
    // The short files lie in inbound without a packet and still get .short_header, so the length
    // is checked before the origin. big.bcl is one byte over 64 MB and lies in localpkt, where a
    // list needs no packet, so its size is the only reason to refuse it.
    const Case cases[] = {
        {"shorter than the header", "inbound/short.bcl", 200, ".short_header",
         "Not processed, short.bcl is shorter than a BCL header", nullptr},
        {"empty", "inbound/empty.bcl", 0, ".short_header", "Not processed, empty.bcl is shorter than a BCL header",
         nullptr},
        {"over the size limit", "localpkt/big.bcl", (int64_t{64} << 20) + 1, ".too_large",
         "Not saved, big.bcl is larger than 64 MB",
         "\rReceived file        : big.bcl\rNot saved            : larger than 64 MB, set aside as "
         "big.bcl.too_large\r"},
    };
    s.write();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.dir.write(c.file, newList);
        // Cuts or extends the valid list in place. The large file therefore keeps a proper header
        // and entries at its start.
        ASSERT_EQ(::truncate(s.path(c.file).c_str(), c.size), 0);
        ASSERT_EQ(s.toss().exitCode, 0);
        EXPECT_EQ(storedAreasFileName(), "old.bcl");
        EXPECT_TRUE(s.exists("old.bcl"));
        EXPECT_FALSE(s.exists(c.file));
        EXPECT_TRUE(s.exists(c.file + c.suffix));
        // The log grows over all the cases, but each expected line names its own file and cannot
        // be matched by an earlier one.
        EXPECT_TRUE(has(readFile(s.path("tolvo.log")), c.logLine));
        std::string report;
        for (const StoredMessage& m : s.msgFiles("netmail/"))
            if (m.subject == "BCL receive report") report = m.text;
        if (c.report)
            EXPECT_TRUE(has(report, c.report)) << report;
        else
            EXPECT_TRUE(report.empty()) << report;
        ::unlink(s.path(c.file + c.suffix).c_str());
        // The report check takes whatever report it finds, so the netmails of one case must be
        // gone before the next.
        for (const std::string& name : s.filesIn("netmail/")) ::unlink(s.path("netmail/" + name).c_str());
    }
}

}  // namespace
