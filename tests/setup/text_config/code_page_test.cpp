// Names, descriptions and origins are stored in code page 437, the bases' character set, and are
// UTF-8 in the text form: both ways, and a character code page 437 has no byte for is refused.
#include <cstring>

#include "config/records/area_record.h"
#include "text_config_fixture.h"

namespace {

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

std::string systemText(const std::string& root, const std::string& sysop) {
    return "[addresses]\nmain = \"2:5020/999\"\n"
           "[directories]\nmessage_base = \"" +
           root + "msgbase\"\nnetmail = \"" + root + "netmail\"\nincoming_mail = \"" + root +
           "inbound\"\noutgoing_mail = \"" + root +
           "outbound\"\n"
           "[general]\nsysop_name = \"" +
           sysop +
           "\"\n"
           "[[node]]\nsystem = \"2:5020/1\"\nsysop_name = \"Åsa Öberg\"\n"
           "[[area]]\ntag = \"UMLAUT.ECHO\"\ncomment = \"Grüße für alle\"\norigin_line = \"Café ½ Köln\"\n";
}

class CodePage : public TextConfigTest {};

TEST_F(CodePage, StoredAsCodePage437AndDumpedAsUtf8) {
    dir.write("in.toml", systemText(system.root, "Jörg"));
    const ProgramResult load = tolconf(system, {"--load", dir.file("in.toml")});
    ASSERT_EQ(load.exitCode, 0) << load.output;

    const std::string cfg = readFile(system.path("tolvo.cfg"));
    // Reads the field straight from the file at its offset. The ö is the single byte 0x94 here,
    // where UTF-8 has two, so the NUL comes fifth; the length 5 keeps that NUL in the expected
    // string.
    EXPECT_EQ(cfg.substr(offsetof(ConfigRecord, sysopName), 5), std::string("J\x94rg\0", 5));
    const std::string areas = readFile(system.path("tolvo.ar"));
    // The literal is split after \xe1 because a hex escape takes in every hex digit that follows,
    // here the e. \x81r needs no split, as r is no hex digit.
    EXPECT_TRUE(has(areas,
                    "Gr\x81\xe1"
                    "e f\x81r alle"));
    EXPECT_TRUE(has(areas, "Caf\x82 \xab K\x94ln"));
    EXPECT_TRUE(has(readFile(system.path("tolvo.nod")),
                    "\x8fsa \x99"
                    "berg"));

    const std::string text = dump();
    for (const char* shown : {"sysop_name = 'Jörg'", "comment = 'Grüße für alle'", "origin_line = 'Café ½ Köln'",
                              "sysop_name = 'Åsa Öberg'"})
        EXPECT_TRUE(has(text, shown)) << shown << "\n" << text;
    EXPECT_FALSE(has(text, "unnamed = [ '")) << "nothing left as bytes";

    // Loaded again: the same bytes.
    const auto before = configFiles(system.root);
    const ProgramResult again = tolconf(system, {"--load", dumpPath()});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(configFiles(system.root).at("tolvo.ar"), before.at("tolvo.ar"));
    // Only the 36 bytes from the sysop name on are compared, so a difference elsewhere in
    // tolvo.cfg does not fail the test.
    EXPECT_EQ(configFiles(system.root).at("tolvo.cfg").substr(offsetof(ConfigRecord, sysopName), 36),
              before.at("tolvo.cfg").substr(offsetof(ConfigRecord, sysopName), 36));
}

TEST_F(CodePage, ACharacterWithoutACodeIsRefusedWithItsLine) {
    dir.write("in.toml", systemText(system.root, "Jörg"));
    ASSERT_EQ(tolconf(system, {"--load", dir.file("in.toml")}).exitCode, 0);
    // The good load comes first so that there are files a refused load could damage; the whole set
    // is compared again at the end.
    const auto before = configFiles(system.root);
    dir.write("bad.toml", systemText(system.root, "Jörg €uro"));
    const ProgramResult load = tolconf(system, {"--load", dir.file("bad.toml")});
    EXPECT_NE(load.exitCode, 0);
    EXPECT_TRUE(has(load.output, "bad.toml:9:")) << load.output;
    EXPECT_TRUE(has(load.output, "\"€\" has no code in code page 437")) << load.output;
    EXPECT_EQ(configFiles(system.root), before);
}

}  // namespace
