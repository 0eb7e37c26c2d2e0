// "Import Areas.BBS" and the frame every import shares: add, overwrite or cancel over an existing tolvo.ar,
// repeated tags, shared Hudson boards, and sources that are missing.
#include "import_fixture.h"

namespace {

constexpr char kAreasBbs[] =
    "Our system line, skipped\n"
    "; a comment line\n"
    "12 hudson.one 2:280/1 2 .5 3:10/1 ;First\n"
    "12\tHUDSON.TWO 2:280/1\r\n"
    "!msgbase/jam1 jam.area 5 6/7 nonsense\n"
    "P pt.area 10\n"
    "! lone.bang\n"
    "LONELY\n"
    "0 Jam.Area 1/1\n"
    "0 JAM.AREA 1/2\n";

class AreasBbsImport : public ImportTest {};

TEST_F(AreasBbsImport, ReadsBoardsJamBasesExportsAndCommentsInNameOrder) {
    dir.write("Areas.BBS", kAreasBbs);
    const std::string shown = run("Import Areas.BBS", {file("Areas.BBS"), press('S'), {key::enter}});
    // Asked once for the repeated tag; the later repeat is dropped without a question.
    const std::string question = "JAM.AREA is listed more than once. [S]kip, [A]bort ?";
    EXPECT_NE(shown.find(question), std::string::npos);
    EXPECT_EQ(shown.find(question), shown.rfind(question));
    EXPECT_NE(shown.find("5 areas processed"), std::string::npos);
    EXPECT_FALSE(changed);

    const auto areas = storedAreas();
    ASSERT_EQ(areas.size(), 5u);
    struct Expected {
        const char* name;
        uint16_t board;
        const char* jam;
        const char* exports;
        const char* comment;
    };
    const Expected expected[] = {
        {"HUDSON.ONE", 12, "", "2:280/1 2:280/2 2:280/2.5 3:10/1", "First"},
        {"HUDSON.TWO", 0, "", "2:280/1", "HUDSON.TWO"},  // board 12 was taken: pass-through
        {"JAM.AREA", 0, "msgbase/jam1", "2:6/7 2:280/5", "JAM.AREA"},
        {"LONE.BANG", 0, "", "", "LONE.BANG"},
        {"PT.AREA", 0, "", "2:6/10", "PT.AREA"},  // net and node carry over from the line before
    };
    for (size_t i = 0; i < areas.size(); ++i) {
        const AreaRecord& a = areas[i].area;
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(a.areaName.view(), expected[i].name);
        EXPECT_EQ(+a.board, expected[i].board);
        EXPECT_EQ(a.jamBase.view(), expected[i].jam);
        EXPECT_EQ(exportText(areas[i]), expected[i].exports);
        EXPECT_EQ(a.comment.view(), expected[i].comment);
        EXPECT_NE(a.options & kAreaActive, 0);
        EXPECT_EQ(a.originLine.view(), "From the defaults");
    }
}

TEST_F(AreasBbsImport, AnExistingFileIsAddedToOverwrittenOrLeftAlone) {
    dir.write("first.bbs", "system\n1 FIRST.AREA\n");
    dir.write("second.bbs", "system\n2 SECOND.AREA\n");
    run("Import Areas.BBS", {file("first.bbs"), {key::enter}});
    const std::string before = dir.read("tolvo.ar");
    struct Case {
        std::vector<uint16_t> answer;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {press('c'), {"FIRST.AREA"}},
        {{key::esc}, {"FIRST.AREA"}},
        {press('a'), {"FIRST.AREA", "SECOND.AREA"}},
        {press('o'), {"SECOND.AREA"}},
    };
    for (const Case& c : cases) {
        dir.write("tolvo.ar", before);
        const bool goesOn = c.answer[0] == 'a' || c.answer[0] == 'o';
        std::vector<std::vector<uint16_t>> steps{c.answer};
        if (goesOn) steps.insert(steps.end(), {file("second.bbs"), {key::enter}});
        const std::string shown = run("Import Areas.BBS", steps);
        EXPECT_NE(shown.find("tolvo.ar already exists. [A]dd, [O]verwrite, [C]ancel ?"), std::string::npos);
        std::vector<std::string> names;
        for (const auto& stored : storedAreas()) names.emplace_back(stored.area.areaName.view());
        EXPECT_EQ(names, c.names);
        if (!goesOn) {
            EXPECT_EQ(dir.read("tolvo.ar"), before);
        }
    }
}

TEST_F(AreasBbsImport, AbortOnARepeatAndBadSourcesLeaveTolvoArWhole) {
    dir.write("first.bbs", "system\n1 FIRST.AREA\n");
    run("Import Areas.BBS", {file("first.bbs"), {key::enter}});
    const std::string before = dir.read("tolvo.ar");
    dir.write("repeat.bbs", "system\n1 NEW.AREA\n2 NEW.AREA\n");
    dir.write("many.bbs", [] {
        std::string text = "system\n";
        for (int i = 0; i <= 8000; ++i) text += "0 AREA" + std::to_string(i) + "\n";
        return text;
    }());
    struct Case {
        const char* source;
        std::vector<uint16_t> after;
        const char* message;
    };
    const Case cases[] = {
        {"repeat.bbs", press('A'), "NEW.AREA is listed more than once. [S]kip, [A]bort ?"},
        {"missing.bbs", {key::enter}, "Can't find the requested file."},
        {"many.bbs", {key::enter}, "Too many areas listed in Areas.BBS"},
    };
    for (const Case& c : cases) {
        const std::string shown = run("Import Areas.BBS", {press('O'), file(c.source), c.after});
        EXPECT_NE(shown.find(c.message), std::string::npos) << c.source;
        EXPECT_EQ(shown.find("areas processed"), std::string::npos) << c.source;
        EXPECT_EQ(dir.read("tolvo.ar"), before) << c.source;
    }
}

}  // namespace
