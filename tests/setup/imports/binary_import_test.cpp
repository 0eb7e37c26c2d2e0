// The binary sources: one small file per format made here in its layout, read back from tolvo.ar and tolvo.nod
// as stored; damaged and cut files.
#include "import_fixture.h"

namespace {

// Each importFile call starts from a system without areas or nodes, so a test can import one
// format after another and read back the last result alone.
class BinaryImport : public ImportTest {
protected:
    // Imports the file into an empty system; what the screen showed.
    std::string importFile(const char* label, const std::string& bytes) {
        // A tolvo.ar left by the import before would make the area items ask one more question,
        // which the damaged-file test answers with O, and the keys scripted here would no longer
        // fit.
        std::remove(dir.file("tolvo.ar").c_str());
        std::remove(dir.file("tolvo.nod").c_str());
        dir.write("source.dat", bytes);
        return run(label, {file("source.dat"), {key::enter}});
    }
};

// Three records of 122 bytes without a file header. The first two become areas; the netmail folder
// differs from them in the flags at 107 and must not appear in tolvo.ar.
std::string folderFd() {
    Bytes jam(122), hudson(122), netmailFolder(122);
    jam.text(0, "msgbase/fdjam").text(65, "Fd Jam").u32(107, 0x81000014).u8(119, 0x13);
    hudson.text(65, "fd hudson").u32(107, 0x90000000).u16(120, 7);
    netmailFolder.text(0, "netmail").text(65, "Netmail").u32(107, 0x48000024);
    return jam.data + hudson.data + netmailFolder.data;
}

// Four leading bytes, then records of 650. One area comes through: TS.SKIPPED is held back by the
// 0x10 at 102, TS.REMOVED by the number at 596.
std::string areaFileFd() {
    Bytes area(650), skipped(650), removed(650);
    // The links are written as node 3, then node 1, so the expected "2:280/1 2:280/3" also proves
    // that exports are stored in address order.
    area.text(0, "TS.AREA").u8(102, 0x82).address(104, {2, 280, 3, 0}).address(112, {2, 280, 1, 0});
    // The letter C is the third group and gives the mask 1u << 2; 100 and 30 are read back as
    // maxMsgs and daysOld.
    area.u8(588, 'C').u8(589, 9).u8(590, 0x12).u16(592, 100).u16(594, 30).text(600, "TosScan area");
    skipped.text(0, "TS.SKIPPED").u8(102, 0x10);
    removed.text(0, "TS.REMOVED").u32(596, 1);
    return std::string(4, '\0') + area.data + skipped.data + removed.data;
}

// Records with nothing but distinct names AREA0, AREA1 and so on, to reach the limit on the number
// of areas.
std::string manyTosScanAreas(int count) {
    std::string source(4, '\0');
    for (int i = 0; i < count; ++i) source += Bytes(650).text(0, "AREA" + std::to_string(i)).data;
    return source;
}

// The record size is written into the header only; the data stays at 244 bytes plus a tail of 18.
// A caller can therefore announce a wrong size, as the damaged-file test does with 241.
std::string areafileGe(uint16_t recordSize) {
    Bytes header(8);
    header.u16(0, 8).u16(2, recordSize).u16(4, 2);
    Bytes area(244 + 18);
    area.text(0, "GE.AREA").text(112, "msgbase/ge").u8(242, 3).u8(226, 'B').u16(227, 0x40).u8(230, 40);
    // The address at 244 is the first thing behind the record proper: the export list lies in the
    // 18 bytes of the tail.
    area.u16(235, 50).u16(237, 10).address(244, {2, 280, 4, 0});
    return header.data + area.data;
}

// Two records of 905 bytes that differ at 194, where 3 gives an area and 0xA3 gives none, so one
// area is expected.
std::string imailAr() {
    Bytes area(905), other(905);
    area.text(0, "IM.AREA").text(51, "Imail").u8(176, 'Z').u8(177, 2).u8(194, 3).u8(195, 11).u8(276, 0x09);
    area.u8(280, 14).u16(281, 200).address(365, {3, 1, 1, 0}).address(374, {2, 2, 2, 0});
    other.text(0, "IM.OTHER").u8(194, 0xA3);
    return area.data + other.data;
}

// One file for both V1 items: header, one node, two areas. The exports of an area are not in its
// own record but in the nodes, so the area import needs the node part too.
std::string v1Config() {
    constexpr size_t kExtra = 10, kNodeSize = 98, kAreaSize = 200;
    Bytes header(4644 + kExtra);
    // The sizes of the area and node records and of the extra header bytes stand in the header
    // itself, so the records start at 4644 + 10 = 4654.
    header.u16(6, 1).u16(8, 2).u16(4630, kAreaSize).u16(4634, 16).u16(4638, kNodeSize).u32(4640, kExtra);
    Bytes node(kNodeSize);
    node.address(0, {2, 280, 50, 0}).u8(16, 2).text(28, "V1PKT").text(37, "V1MGR").u16(46, 7);
    // A cleared bit grants the group, counted from the top bit: 0x5F is 0101 1111, its first and
    // third bits are clear, which gives A and C, the mask 5.
    node.u8(48, 0x5F).u8(49, 0xFF).u8(50, 0xFF).u8(51, 0xFF).text(60, "V1 Sysop");
    // Bits count from the top, starting at zero: 0x80 >> 3 is 0x10, the number that V1.AREA
    // carries at 54.
    node.u8(96, 0x10);  // area number 3
    Bytes area(kAreaSize), blank(kAreaSize);
    area.text(0, "V1.AREA").u16(54, 3).u16(56, 5).u16(58, 10).u8(60, 1).u8(61, 2).u8(62, 0x23).u8(64, 0x08);
    area.text(82, "msgbase/v1").u16(76, 20);
    // A name that begins with a space marks a record that yields no area.
    blank.text(0, " BLANK");
    return header.data + node.data + area.data + blank.data;
}

TEST_F(BinaryImport, AreaFilesGiveTheirAreasWithBoardsExportsAndSwitches) {
    struct Expected {
        const char* name;
        uint16_t board;
        const char* jam;
        const char* exports;
        const char* comment;
        uint16_t options;
        uint32_t groups;
        uint16_t originAka;
    };
    struct Case {
        const char* label;
        std::string source;
        std::vector<Expected> areas;
    };
    // Areas are listed in the order of tolvo.ar, by name: FD HUDSON comes before FD JAM though the
    // source has them the other way round. Names are stored in capitals, and an area without a
    // description gets its name as comment.
    const Case cases[] = {
        {"Import Folder.FD",
         folderFd(),
         {{"FD HUDSON", 7, "", "", "fd hudson", kAreaAreaFix, 1, 0},
          {"FD JAM", 0, "msgbase/fdjam", "", "Fd Jam", kAreaAreaFix | kAreaActive | kAreaPrivate, 1, 3}}},
        {"Import AreaFile.FD",
         areaFileFd(),
         {{"TS.AREA", 9, "", "2:280/1 2:280/3", "TosScan area",
           kAreaActive | kAreaAreaFix | kAreaPrivate | kAreaSecurity, 1u << 2, 2}}},
        {"Import AREAFILE.GE",
         areafileGe(244),
         {{"GE.AREA", 0, "msgbase/ge", "2:280/4", "GE.AREA", kAreaAreaFix | kAreaTinySeenBy, 1u << 1, 0}}},
        {"Import IMAIL.Ar",
         imailAr(),
         {{"IM.AREA", 11, "", "2:2/2 3:1/1", "Imail", kAreaAreaFix | kAreaActive | kAreaSecurity, 1u << 25, 1}}},
        {"Import V1 areas",
         v1Config(),
         {{"V1.AREA", 0, "msgbase/v1", "2:280/50", "V1.AREA", kAreaLocal | kAreaAreaFix, 1u << 2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::remove(dir.file("tolvo.ar").c_str());
        const std::string shown = importFile(c.label, c.source);
        // The number on the screen must be that of the stored areas; dropped records are not
        // counted.
        EXPECT_NE(shown.find(std::to_string(c.areas.size()) + " areas processed"), std::string::npos);
        const auto areas = storedAreas();
        ASSERT_EQ(areas.size(), c.areas.size());
        for (size_t i = 0; i < areas.size(); ++i) {
            const AreaRecord& a = areas[i].area;
            const Expected& e = c.areas[i];
            EXPECT_EQ(a.areaName.view(), e.name);
            // The plus hands the macro a promoted copy of the number instead of a reference to the
            // record's field.
            EXPECT_EQ(+a.board, e.board);
            EXPECT_EQ(a.jamBase.view(), e.jam);
            EXPECT_EQ(exportText(areas[i]), e.exports);
            EXPECT_EQ(a.comment.view(), e.comment);
            EXPECT_EQ(+a.options, e.options);
            EXPECT_EQ(+a.groupMask, e.groups);
            EXPECT_EQ(+a.originAka, e.originAka);
        }
    }
    // The numbers that only some formats carry.
    importFile("Import AreaFile.FD", areaFileFd());
    EXPECT_EQ(+storedAreas().at(0).area.maxMsgs, 100);
    EXPECT_EQ(+storedAreas().at(0).area.daysOld, 30);
    // Imported again because the call before replaced tolvo.ar with the AreaFile.FD areas.
    importFile("Import V1 areas", v1Config());
    const AreaRecord v1 = storedAreas().at(0).area;
    EXPECT_EQ(+v1.readSec.level, 5);
    EXPECT_EQ(+v1.writeSec.level, 10);
    EXPECT_EQ(+v1.writeLevel, 10);
    EXPECT_EQ(+v1.daysOld, 20);
}

TEST_F(BinaryImport, NodeFilesGiveTheirNodesWithPasswordsStatusAndGroups) {
    Bytes fdHeader(4), crash(59), hold(59), removed(59);
    crash.address(0, {2, 280, 1, 0}).u8(8, 0x02).text(10, "AMGR").u32(28, 0x5);
    // Byte 8 is the same as in the crash node; the 2 in byte 9 alone turns the status into hold.
    hold.address(0, {2, 280, 11, 0}).u8(8, 0x02).u8(9, 0x02);
    removed.address(0, {2, 280, 12, 0}).u32(32, 1);
    Bytes geHeader(4), ge(100);
    geHeader.u16(0, 4).u16(2, 100);
    ge.address(0, {2, 280, 2, 0}).text(8, "Ge Sysop").text(44, "PKT").text(53, "GEMGR").u16(74, 0x70).u16(77, 0x200);
    Bytes imail(136);
    // Groups are letters here: A is 1 and C is 4, so "AC" must become the mask 5.
    imail.address(0, {2, 280, 3, 0}).text(8, "Im Sysop").text(46, "IMMGR").u8(67, 4).text(69, "AC");
    imail.u8(96, 1).u8(98, 0x40).text(103, "IMPKT");
    struct Expected {
        FtnAddress address;
        uint8_t outStatus;
        const char* packetPwd;
        const char* areaMgrPwd;
        uint32_t groups;
        uint16_t options;
    };
    struct Case {
        const char* label;
        std::string source;
        std::vector<Expected> nodes;
    };
    const Case cases[] = {
        {"Import NodeFile.FD",
         fdHeader.data + crash.data + hold.data + removed.data,
         {{{2, 280, 1, 0}, kOutStatusCrash, "", "AMGR", 5, kNodeActive},
          {{2, 280, 11, 0}, kOutStatusHold, "", "", 0, kNodeActive}}},
        {"Import NODEFILE.GE",
         geHeader.data + ge.data,
         {{{2, 280, 2, 0}, kOutStatusCrash, "PKT", "GEMGR", 0, kNodeActive | kNodePackNetmail}}},
        {"Import IMAIL.Nd",
         imail.data,
         {{{2, 280, 3, 0}, kOutStatusDirect, "IMPKT", "IMMGR", 5, kNodeActive | kNodeAllowRescan}}},
        {"Import V1 nodes", v1Config(), {{{2, 280, 50, 0}, kOutStatusNone, "V1PKT", "V1MGR", 5, kNodeActive}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::remove(dir.file("tolvo.nod").c_str());
        const std::string shown = importFile(c.label, c.source);
        EXPECT_NE(shown.find(std::to_string(c.nodes.size()) + " nodes processed"), std::string::npos);
        const auto nodes = storedNodes();
        ASSERT_EQ(nodes.size(), c.nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            const Expected& e = c.nodes[i];
            EXPECT_EQ(nodes[i].node, e.address);
            EXPECT_EQ(nodes[i].outStatus, e.outStatus);
            EXPECT_EQ(nodes[i].packetPwd.view(), e.packetPwd);
            EXPECT_EQ(nodes[i].areaMgrPwd.view(), e.areaMgrPwd);
            EXPECT_EQ(+nodes[i].groupMask, e.groups);
            EXPECT_EQ(+nodes[i].options, e.options);
        }
    }
    importFile("Import V1 nodes", v1Config());
    EXPECT_EQ(storedNodes().at(0).useAka, 2);
    EXPECT_EQ(storedNodes().at(0).sysopName.view(), "V1 Sysop");
}

TEST_F(BinaryImport, DamagedSourcesGiveTheirMessagesAndLeaveTheFilesWhole) {
    // A good import first, so that there is a tolvo.ar which a failed one could spoil.
    dir.write("areas.bbs", "system\n1 KEPT.AREA\n");
    run("Import Areas.BBS", {file("areas.bbs"), {key::enter}});
    const std::string before = dir.read("tolvo.ar");
    const std::string v1 = v1Config();
    struct Case {
        const char* label;
        std::string source;
        const char* message;
    };
    // The five bytes do not even fill the eight-byte header. The complete V1 file has 4654 + 98 +
    // 2 * 200 = 5152 bytes; without the last 15 its first area is still whole, yet nothing of it
    // may be stored.
    const Case cases[] = {
        {"Import AREAFILE.GE", areafileGe(241), "Wrong record size"},
        {"Import AREAFILE.GE", std::string(5, '\x10'), "Wrong record size"},
        {"Import V1 areas", v1.substr(0, 4000), "Read error"},            // inside the header
        {"Import V1 areas", v1.substr(0, v1.size() - 15), "Read error"},  // the last area cut
        {"Import V1 areas", v1.substr(0, 4644 + 10 + 50), "Read error"},  // the node record cut
        {"Import AreaFile.FD", manyTosScanAreas(8001), "Too many areas listed in AreaFile.FD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label + std::string(" ") + c.message);
        // Uses run, not importFile, which would delete the tolvo.ar under test. The O answers the
        // question asked because that file exists.
        const std::string shown = run(c.label, {press('O'),
                                                [&] {
                                                    // Runs while the list of keys is built, so the
                                                    // damaged file is in place before the item starts.
                                                    dir.write("source.dat", c.source);
                                                    return file("source.dat");
                                                }(),
                                                {key::enter}});
        EXPECT_NE(shown.find(c.message), std::string::npos);
        // tolvo.ar is never restored between the cases, so each of them also relies on the ones
        // before having left it alone.
        EXPECT_TRUE(dir.read("tolvo.ar") == before);
    }
    // A binary file cut inside a record: the whole records before it are taken.
    const std::string cut = areaFileFd().substr(0, 4 + 650 + 100);
    dir.write("source.dat", cut);
    const std::string shown = run("Import AreaFile.FD", {press('O'), file("source.dat"), {key::enter}});
    EXPECT_NE(shown.find("1 areas processed"), std::string::npos);
}

}  // namespace
