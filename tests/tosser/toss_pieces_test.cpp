// The message-level rules of the toss that need no message base: personal mail, AREA lines, bad-board kludges and
// the toss summary text.
#include <gtest/gtest.h>

#include <string>

#include "common/message/message_record.h"
#include "common/text/field_text.h"
#include "config/config_record.h"
#include "tosser/areas/area_tag.h"
#include "tosser/toss/bad_message.h"
#include "tosser/toss/personal_mail.h"
#include "tosser/toss/toss_summary.h"

namespace {

// Calls the toss's small text and record functions directly, with no system directory and no
// program run. Each test fills a config, message, summary or plain string in memory, calls the
// function and compares the exact result. The tests share no state and can run in any order.
// Within the AREA tests the order matters: the reader changes the string it is given, and the
// replacer then works on that changed string with the length the reader returned.
TEST(PersonalMail, SysopUsersAndTopics) {
    ConfigRecord cfg{};
    setFieldText(cfg.sysopName, "Ann Sysop");
    setFieldText(cfg.users[3].name, "Bob User");
    setFieldText(cfg.topic2, "TOLVO");
    // Names compare without regard to case but as a whole, so "bob user" finds "Bob User" and
    // "Bob" alone does not.
    EXPECT_TRUE(isUserName(cfg, "bob user"));
    EXPECT_FALSE(isUserName(cfg, "Bob"));
    EXPECT_FALSE(isUserName(cfg, ""));  // the seven empty user slots must not match an empty name

    // A message is personal through its addressee or through a topic in its subject. The topic
    // must stand in one piece, so "tol vo" does not count, and a message with both fields empty
    // must not match the slots left empty in the config.
    struct Case {
        const char* to;
        const char* subject;
        bool personal;
    } cases[] = {
        {"ANN SYSOP", "hello", true},       {"Bob User", "hello", true},
        {"All", "about tolvo setup", true},  // topic found in the upper-cased subject
        {"All", "about tol vo", false},     {"", "", false},
    };
    MessageRecord m(45);
    // One record serves all the cases, so both fields are set each time; otherwise a subject from
    // the case before would decide the next one.
    for (const Case& c : cases) {
        m.toName.set(c.to);
        m.subject.set(c.subject);
        EXPECT_EQ(isPersonalMessage(cfg, m), c.personal) << c.to << " / " << c.subject;
    }
}

TEST(AreaLineRead, TagsNetmailAndInvalidTags) {
    // Text that does not begin with AREA: is netmail, while an AREA: line with an unusable tag is
    // invalid, so it is not mistaken for netmail. The tag ends at a space, at the CR or at the end
    // of the text. 50 characters are the longest tag accepted; 51 make the line invalid rather
    // than cutting the tag.
    struct Case {
        std::string text;
        AreaLine::Kind kind;
        std::string tag;
    } cases[] = {
        {"AREA:FIDO.TEST\rBody\r", AreaLine::Kind::tag, "FIDO.TEST"},
        {"\x01"
         "AREA:  R50.SYSOP extra\rBody",
         AreaLine::Kind::tag, "R50.SYSOP"},
        {"AREA:LAST", AreaLine::Kind::tag, "LAST"},
        {"Hello\rAREA:NOT.FIRST\r", AreaLine::Kind::netmail, ""},
        {"area:lower\r", AreaLine::Kind::netmail, ""},
        {"AREA:\rBody", AreaLine::Kind::invalid, ""},
        {"AREA:   \rBody", AreaLine::Kind::invalid, ""},
        {"AREA:" + std::string(50, 'X') + "\r", AreaLine::Kind::tag, std::string(50, 'X')},
        {"AREA:" + std::string(51, 'X') + "\r", AreaLine::Kind::invalid, ""},
        {"AREA:EVIL\nAREA X /etc 1\r", AreaLine::Kind::invalid, ""},  // LF would split other programs' lines
        {"AREA:ESC\x1b[2J\r", AreaLine::Kind::invalid, ""},
        {"AREA:TAB\tX\r", AreaLine::Kind::invalid, ""},
        {"AREA:HIGH\xC4\r", AreaLine::Kind::invalid, ""},
    };
    for (Case& c : cases) {
        // The reader edits its argument, so it gets a copy and c.text stays whole for the failure
        // messages.
        std::string text = c.text;
        const AreaLine line = readAreaLine(text);
        EXPECT_EQ(line.kind, c.kind) << c.text;
        EXPECT_EQ(line.tag, c.tag) << c.text;
        EXPECT_NE(text[0], '\x01') << "the leading 0x01 is removed";
    }
}

TEST(AreaLineRead, ReplaceKeepsTheRest) {
    // The literal is split after \x01 because a hex escape takes every hex digit that follows:
    // "\x01AREA" would begin with the single escape \x01A. MSGID needs no split, as M is no hex
    // digit.
    std::string text =
        "\x01"
        "AREA:alias\r\x01MSGID: 1:2/3 abc\rBody\r";
    const AreaLine line = readAreaLine(text);
    ASSERT_EQ(line.kind, AreaLine::Kind::tag);
    // The string no longer has its leading 0x01 here, which is why the expected text starts with
    // AREA: itself.
    replaceAreaLine(text, line.lineLength, "REAL.TAG");
    EXPECT_EQ(text, "AREA:REAL.TAG\r\x01MSGID: 1:2/3 abc\rBody\r");
}

TEST(BadMessageKludges, AfterTheFirstLine) {
    MessageRecord m(45);
    m.text = "AREA:UNKNOWN\rBody\r";
    // The kludges go behind the AREA line because that line counts only at the very start of the
    // text. A point of 0 is left out of an address, so {2, 5020, 1, 0} gives 2:5020/1 and point 3
    // gives 2:5020/999.3.
    addBadMessageKludges(m, {2, 5020, 1, 0}, {2, 5020, 999, 3}, "Area not in configuration", "2024-03-05 13:07:09");
    EXPECT_EQ(m.text,
              "AREA:UNKNOWN\r\x01TOLVO SRC: 2:5020/1\r\x01TOLVO DEST: 2:5020/999.3\r"
              "\x01TOLVO BAD: Area not in configuration (2024-03-05 13:07:09)\rBody\r");

    // A first line without a CR gets one before the kludges, and with reason and time both empty
    // there is no TOLVO BAD line.
    m.text = "One line only";
    addBadMessageKludges(m, {2, 5020, 1, 0}, {2, 5020, 999, 0}, "", "");
    EXPECT_EQ(m.text, "One line only\r\x01TOLVO SRC: 2:5020/1\r\x01TOLVO DEST: 2:5020/999\r");
}

TEST(TossSummaryText, AllSections) {
    TossSummary s;
    s.startTime = 1709640429;  // a Tuesday
    s.version = "Tolvo-W64-2.1.9.1-Beta20230216";
    s.badBoard = 3;
    // The figures fit together: the areas hold 4 + 2 + 1 = 7 echo messages, and with 2 bad ones
    // the total row shows 9. Its 4 on the left matches the four rows above it.
    s.badTotal = 2;
    s.echoTotal = 7;
    s.dupTotal = 1;
    s.areas = {{"FIDO.TEST", SummaryArea::Base::hudson, 12, 4, 1},
               {"JAM.AREA", SummaryArea::Base::jam, 0, 2, 0},
               {"PASS.THRU", SummaryArea::Base::none, 0, 1, 0}};
    // The last number is the count sent. The second link has nothing but that, so it is listed
    // under "Sent to node" alone, and the third, all zeros, is listed nowhere.
    s.links = {{"2:5020/1", 5, 1, 0, 2}, {"2:5020/2", 0, 0, 0, 7}, {"2:5020/3", 0, 0, 0, 0}};
    s.notInExportList = {"", 2, 0, 1, 0};
    const std::string text = formatTossSummary(s);

    const std::string expectedTail =
        " - Toss Summary\n\n"
        "Board  Area name                                           #Msgs  Dupes\n"
        "-----  --------------------------------------------------  -----  -----\n"
        "    3  Bad messages                                            2\n"
        "   12  FIDO.TEST                                               4      1\n"
        "  JAM  JAM.AREA                                                2      0\n"
        " None  PASS.THRU                                               1      0\n"
        "-----  --------------------------------------------------  -----  -----\n"
        "    4                                                          9      1\n"
        "\nReceived from node        #Msgs  Dupes  Sec V\n"
        "------------------------  -----  -----  -----\n"
        "2:5020/1                      5      1      0\n"
        "Not in export list            2      0      1\n"
        "\nSent to node              #Msgs\n"
        "------------------------  -----\n"
        "2:5020/1                      2\n"
        "2:5020/2                      7\n"
        "\n";
    // The day and time in the heading are not compared, just the text around them.
    ASSERT_TRUE(text.starts_with("\n----------  "));
    EXPECT_NE(text.find(", Tolvo-W64-2.1.9.1-Beta20230216 - Toss Summary"), std::string::npos);
    EXPECT_TRUE(text.ends_with(expectedTail)) << text;
}

TEST(TossSummaryText, NoLinkSectionsWithoutCounts) {
    TossSummary s;
    s.echoTotal = 1;
    s.areas = {{"A", SummaryArea::Base::hudson, 1, 1, 0}};
    // The list holds a link, so it is the zero counts that must suppress both sections, headings
    // included.
    s.links = {{"2:5020/3", 0, 0, 0, 0}};
    const std::string text = formatTossSummary(s);
    EXPECT_EQ(text.find("Received from node"), std::string::npos);
    EXPECT_EQ(text.find("Sent to node"), std::string::npos);
    EXPECT_EQ(text.find("Bad messages"), std::string::npos);
}

}  // namespace
