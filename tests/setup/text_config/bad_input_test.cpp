// Bad texts: each error is reported as FILE:LINE: message, and nothing of the configuration changes.
#include <unistd.h>

#include <functional>
#include <regex>

#include "text_config_fixture.h"

namespace {

// Spoils a valid text in one place at a time, loads it with the real program and checks the
// refusal. validLines gives the base, a case changes it, joined turns it into the text of
// bad.toml, and expectRefused runs the load and compares exit code, reported line, message and
// configuration files. TheValidBaseLoads proves that the base itself is accepted, so that a
// refusal can be put down to the change. Later tests cover texts that are hostile by depth or
// size, cut short or absent.
bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

using Lines = std::vector<std::string>;

Lines validLines(const std::string& root) {
    return {
        "[addresses]",                               // 1
        "main = \"2:5020/999\"",                     // 2
        "[directories]",                             // 3
        "message_base = \"" + root + "msgbase\"",    // 4
        "netmail = \"" + root + "netmail\"",         // 5
        "incoming_mail = \"" + root + "inbound\"",   // 6
        "outgoing_mail = \"" + root + "outbound\"",  // 7
        "[system]",                                  // 8
        "active_time_out = 5",                       // 9
        "[general]",                                 // 10
        "mailer = \"FrontDoor\"",                    // 11
        "[pack_manager]",                            // 12
        "rules = [\"2:280/* VIA 2:280/0\"]",         // 13
        "[[node]]",                                  // 14
        "system = \"2:5020/1\"",                     // 15
        "[[area]]",                                  // 16
        "tag = \"FIRST.ECHO\"",                      // 17
        "exports = [\"2:5020/1.0 r/o\"]",            // 18
        "[[area]]",                                  // 19
        "tag = \"SECOND.ECHO\"",                     // 20
        "board = 10",                                // 21
    };
}

// The last line gets its newline too, so lines that a case appends at the end start on a fresh
// line.
std::string joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The change works on a fresh copy of the base. An empty message matches any output, which leaves
// the line number as the check where the wording is the parser's.
struct BadCase {
    std::string name;
    std::function<void(Lines&)> change;
    unsigned line;  // 0: wherever the parser noticed
    std::string message;
};

class BadInput : public TextConfigTest {
protected:
    // Stores a configuration first, so that there are files whose bytes a refused load could have
    // altered.
    void SetUp() override { writeEverySetting(system); }

    // The caller must have written bad.toml already. The files are read before and after the run,
    // and compared whole.
    void expectRefused(const std::string& name, unsigned line, const std::string& message) {
        const auto before = configFiles(system.root);
        const ProgramResult r = tolconf(system, {"--load", dir.file("bad.toml")});
        EXPECT_EQ(r.exitCode, 4) << name << "\n" << r.output;
        const std::string where = dir.file("bad.toml") + ":" + (line ? std::to_string(line) + ": " : "");
        EXPECT_TRUE(has(r.output, where)) << name << ": expected " << where << "\n" << r.output;
        EXPECT_TRUE(has(r.output, message)) << name << ": expected " << message << "\n" << r.output;
        EXPECT_TRUE(has(r.output, "nothing was written")) << name;
        EXPECT_EQ(configFiles(system.root), before) << name;
    }
};

TEST_F(BadInput, TheValidBaseLoads) {
    dir.write("good.toml", joined(validLines(system.root)));
    const ProgramResult r = tolconf(system, {"--load", dir.file("good.toml"), "--check"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(BadInput, EachGivesItsLineAndLeavesTheConfigurationAlone) {
    // 51 characters with the slash, four more than the field holds.
    const std::string longDir = "/" + std::string(50, 'd');
    const std::vector<BadCase> cases = {
        {"unknown key", [](Lines& l) { l.insert(l.begin() + 11, "frobnicate = 1"); }, 12,
         "[general]: unknown key \"frobnicate\""},
        {"unknown table", [](Lines& l) { l.push_back("[nonsense]"); }, 22, "unknown table or key \"nonsense\""},
        {"wrong type", [](Lines& l) { l[8] = "active_time_out = \"five\""; }, 9,
         "[system] active_time_out: expected a whole number"},
        {"number out of range", [](Lines& l) { l[8] = "active_time_out = 1000"; }, 9, "1000 is out of range (0-999)"},
        {"address out of range", [](Lines& l) { l[1] = "main = \"2:70000/1\""; }, 2, "is no address"},
        {"zone 0", [](Lines& l) { l[14] = "system = \"0:5020/1\""; }, 15, "is no address"},
        {"path too long", [&](Lines& l) { l[4] = "netmail = \"" + longDir + "\""; }, 5, "the field holds 47"},
        {"not a choice", [](Lines& l) { l[10] = "mailer = \"Telix\""; }, 11, "\"Telix\" is not one of"},
        {"duplicate area tag", [](Lines& l) { l[19] = "tag = \"first.echo\""; }, 20,
         "Area name is already in use (line 17)"},
        {"duplicate node",
         [](Lines& l) {
             l.insert(l.begin() + 15, {"[[node]]", "system = \"2:5020/1.0\""});
         },
         17, "Node is already in list"},
        {"export to an unknown node", [](Lines& l) { l[17] = "exports = [\"2:5020/77\"]"; }, 18,
         "2:5020/77 is not in the node list"},
        {"bad export flag", [](Lines& l) { l[17] = "exports = [\"2:5020/1 rw\"]"; }, 18, "r/o, w/o or lock"},
        {"board used twice", [](Lines& l) { l.insert(l.begin() + 18, "board = 10"); }, 22,
         "board 10 is already used by area FIRST.ECHO"},
        {"area on the bad board",
         [](Lines& l) {
             l.insert(l.begin() + 3, {"[message_base]", "bad_message_board = 10"});
         },
         23, "board 10 is already used by the Bad message board"},
        {"netmail board on an area's board code",
         [](Lines& l) {
             l.insert(l.end(), {"[area.bbs]", "board_code = 7", "[[netmail_board]]", "aka = 0", "board = 7"});
         },
         23, "bbs.board_code: board 7 is already used by the netmail board of AKA 0"},
        {"uplink areas file with a path",
         [](Lines& l) {
             l.insert(l.end(),
                      {"[[uplink]]", "number = 1", "uplink_system = \"2:5020/1\"", "areas_file_name = \"x/y\""});
         },
         25, "uplink 1 areas_file_name: a file name in the system directory, without a path"},
        {"uplink number out of range",
         [](Lines& l) {
             // One above the highest number allowed.
             l.insert(l.end(), {"[[uplink]]", "number = 33"});
         },
         23, "[[uplink]] number: expected a number 1-32"},
        {"group of two letters", [](Lines& l) { l.insert(l.begin() + 17, "group = \"AB\""); }, 18,
         "an area belongs to exactly one group"},
        {"AKA that is not ours", [](Lines& l) { l.insert(l.begin() + 17, "origin_aka = \"2:5020/5\""); }, 18,
         "\"2:5020/5\" is not one of the system's addresses"},
        {"malformed unnamed bytes", [](Lines& l) { l.insert(l.begin() + 17, "unnamed = [\"400:1\"]"); }, 18,
         "expected \"OFFSET:HEX\""},
        {"unnamed bytes past the record", [](Lines& l) { l.insert(l.begin() + 17, "unnamed = [\"1152:01\"]"); }, 18,
         "reaches past the end of the record (1152 bytes)"},
        {"unnamed bytes over a setting", [](Lines& l) { l.insert(l.begin() + 17, "unnamed = [\"4:41\"]"); }, 18,
         "overlaps a named setting"},
        {"area without tag", [](Lines& l) { l[19] = "comment = \"no tag\""; }, 19, "\"tag\" is missing"},
        {"area with an empty tag", [](Lines& l) { l[19] = "tag = ''"; }, 20, "area: Area name field is empty"},
        {"bad pack rule", [](Lines& l) { l[12] = "rules = [\"2:280/* VIA 2:5020/999\"]"; }, 13,
         "VIA node is local AKA"},
        {"bad pack switch", [](Lines& l) { l[12] = "rules = [\"2:280/* /X\"]"; }, 13, "Illegal switch"},
        {"no main address", [](Lines& l) { l[1] = "aka_1 = \"2:5020/999.1\""; }, 1, "the main address is not defined"},
        {"TOML syntax", [](Lines& l) { l[8] = "active_time_out = = 5"; }, 9, ""},
        {"table header without a name", [](Lines& l) { l.insert(l.begin() + 7, "[# comment"); }, 8, ""},
        {"non-ASCII outside quotes", [](Lines& l) { l.insert(l.begin() + 10, "sysop_name = J\xc3\xb6rg"); }, 11,
         "only ASCII characters can stand outside quotes and comments"},
        {"broken date", [](Lines& l) { l.insert(l.begin() + 15, "last_rcvd = 2023-11-14T?22:13:20Z"); }, 16, ""},
        {"invalid UTF-8", [](Lines& l) { l.insert(l.begin() + 10, "sysop_name = \"J\xf6rg\""); }, 11, ""},
    };
    for (const BadCase& c : cases) {
        // A new base for each case, so that changes do not add up and each error stands alone.
        Lines lines = validLines(system.root);
        c.change(lines);
        dir.write("bad.toml", joined(lines));
        expectRefused(c.name, c.line, c.message);
    }
}

// toml++ builds and frees nested tables by recursion: such texts are refused before it sees them, at
// once and whatever their size, while the nesting a person writes still loads.
TEST_F(BadInput, DeepNestingIsRefusedBeforeParsing) {
    const auto repeated = [](std::string_view part, std::size_t times) {
        std::string text;
        for (std::size_t i = 0; i < times; ++i) text += part;
        return text;
    };
    // Each text is a single line, however long, so one expected line number serves them all. In
    // the quoted case the names are in quotes but the dots between them are not, so they count.
    const struct {
        const char* name;
        std::string line;
        const char* message;
    } cases[] = {
        {"400,000 dotted header parts", "[a" + repeated(".a", 400000) + "]", "more than 64 dots outside quotes"},
        {"20,000 dotted key parts", "a" + repeated(".a", 20000) + " = 1", "more than 64 dots outside quotes"},
        {"quoted dotted parts", "[\"a\"" + repeated(".\"a\"", 100) + "]", "more than 64 dots outside quotes"},
        {"20,000 nested arrays", "x = " + repeated("[", 20000) + repeated("]", 20000), "more than 64 brackets"},
        {"20,000 nested inline tables", "x = " + repeated("{a=", 20000) + "1" + repeated("}", 20000),
         "more than 64 brackets"},
    };
    for (const auto& c : cases) {
        Lines lines = validLines(system.root);
        lines.insert(lines.begin() + 7, c.line);
        dir.write("bad.toml", joined(lines));
        expectRefused(c.name, 8, c.message);
    }
    // At the limit the parser takes it: what follows is the ordinary check of the keys.
    Lines lines = validLines(system.root);
    // Exactly 64 dots make 65 name parts, and the array on the next line is 64 brackets deep. The
    // complaint about an unknown key, in place of one about nesting, shows that the text got past
    // the limit.
    lines.insert(lines.begin() + 7, "[a" + repeated(".a", 64) + "]");
    lines.insert(lines.begin() + 8, "x = " + repeated("[", 64) + repeated("]", 64));
    dir.write("bad.toml", joined(lines));
    expectRefused("64 levels", 8, "unknown table or key \"a\"");
}

TEST_F(BadInput, AByteOrderMarkAtTheStartIsTaken) {
    dir.write("good.toml", "\xEF\xBB\xBF" + joined(validLines(system.root)));
    // This load may change the stored configuration; expectRefused reads the files afresh below,
    // so its comparison starts from that state.
    const ProgramResult r = tolconf(system, {"--load", dir.file("good.toml")});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Elsewhere it is a character outside quotes like any other.
    Lines lines = validLines(system.root);
    lines[2] = "\xEF\xBB\xBF" + lines[2];
    dir.write("bad.toml", joined(lines));
    expectRefused("byte-order mark inside", 3, "only ASCII characters can stand outside quotes and comments");
}

// Three mistakes of different kinds, a range, a choice and a reference to a node, so reading has
// to go on after the first and through the later checks.
TEST_F(BadInput, EveryErrorOfATextIsReported) {
    Lines lines = validLines(system.root);
    lines[8] = "active_time_out = 1000";
    lines[10] = "mailer = \"Telix\"";
    lines[17] = "exports = [\"2:5020/77\"]";
    dir.write("bad.toml", joined(lines));
    const ProgramResult r = tolconf(system, {"--load", dir.file("bad.toml")});
    EXPECT_EQ(r.exitCode, 4);
    for (const char* line : {":9: ", ":11: ", ":18: "}) EXPECT_TRUE(has(r.output, line)) << line << r.output;
    EXPECT_TRUE(has(r.output, "3 errors; nothing was written.")) << r.output;
}

TEST_F(BadInput, ADumpCutShortIsRefused) {
    const std::string text = dump();
    // Cut at the end of a line near the middle and at the start of the last node: both parse.
    for (std::size_t cut : {text.find('\n', text.size() / 2) + 1, text.rfind("[[node]]")}) {
        dir.write("bad.toml", text.substr(0, cut));
        expectRefused("cut at " + std::to_string(cut), 0, "no [end] table at its end: it is cut short");
    }
    // Cut inside a line.
    dir.write("bad.toml", text.substr(0, text.rfind("system = '") + 12));
    expectRefused("cut inside a line", 0, "");
}

TEST_F(BadInput, AHundredMegabyteFileIsRefusedUnread) {
    {
        // The inner scope closes the stream, so the header is in the file before its size is
        // changed.
        std::ofstream huge(dir.file("bad.toml"), std::ios::binary);
        huge << "[general]\n";
    }
    // Extends the file with zero bytes to 100 x 1,048,576 = 104,857,600, the size the message must
    // name, without writing them out one by one.
    ASSERT_EQ(::truncate(dir.file("bad.toml").c_str(), 100 << 20), 0);
    expectRefused("100 MB", 1, "the file is 104857600 bytes");
}

TEST_F(BadInput, AMissingFileIsRefused) {
    // Compared here by hand, because expectRefused always loads bad.toml and expects a place in
    // it.
    const auto before = configFiles(system.root);
    const ProgramResult r = tolconf(system, {"--load", dir.file("missing.toml")});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_TRUE(has(r.output, "Can't read")) << r.output;
    EXPECT_EQ(configFiles(system.root), before);
}

}  // namespace
