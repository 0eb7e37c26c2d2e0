// Each field type in a menu on a real terminal: what its filter takes, what Enter checks and
// asks, and what Esc keeps.
#include <filesystem>

#include "demo_fixture.h"

namespace {

// One row of the table below: how the field is set up, what is typed into it and what it must hold
// afterwards. The last three members have defaults, so a row names them only when it needs them.
struct FieldCase {
    // Also becomes the test's name, so it must be unique and made of letters, digits and
    // underscores, as GoogleTest demands.
    const char* name;
    // The type number with option bits added, such as 1 | 0x2000 for a text field that keeps its
    // old text when typing starts.
    unsigned type;
    // Limits a text field, where "abcdefg" at width 5 stores "abcde". Node number rows pass 1 and
    // still store longer text.
    int width;
    const char* initial;
    // There is a third form: "wait:..." holds the next key back until that text is on the screen,
    // so an answer such as "n" cannot arrive before its question.
    std::vector<std::string> keys;   // after Enter opened the field; "text:..." is typed literally
    const char* value;               // what the field holds after the menu is left
    // Null skips the check; rows with limits pass it explicitly to reach the two members after it.
    const char* question = nullptr;  // shown on the way
    // A typed value is moved to the nearer limit: with 64 and 256, 9 becomes 64 and 999 becomes
    // 256. Rows that leave both at 0 are not held to 0, as 99999 then gives 65535.
    unsigned minimum = 0;
    unsigned maximum = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FieldCase. Without it a failure would print the raw bytes of the row.
void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.name; }

// DemoTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FieldTest : public DemoTest, public ::testing::WithParamInterface<FieldCase> {};

}  // namespace

// Opens the field with Enter, plays the row's keys, leaves the menu with Escape and compares the
// value the demo wrote. Extra dialogs are handled by the row itself through its waits and answers.
TEST_P(FieldTest, TypedKeysGiveTheStoredValue) {
    const FieldCase& c = GetParam();
    std::string initial = c.initial;
    // DIR stands for the test's temporary directory, whose path is not known when the table is
    // built. Searching backwards from position 0 tests for a prefix, and "DIR/new" becomes the
    // directory's path followed by "/new".
    if (initial.rfind("DIR", 0) == 0) initial = dir.path() + initial.substr(3);
    startScenario("field", {std::to_string(c.type), std::to_string(c.width), initial, std::to_string(c.minimum),
                            std::to_string(c.maximum)});
    // Both signs are awaited before the first key: the line in the result file and the field on
    // the screen. A key sent earlier could arrive before the menu reads input.
    ASSERT_TRUE(waitForFileLine(results(), "ready"));
    ASSERT_TRUE(session->waitFor("Value"));
    session->keys({"Enter"});
    for (std::string k : c.keys) {
        if (k.rfind("text:", 0) == 0) {
            std::string text = k.substr(5);
            // Replaced only at the start of the text, so each "text:" entry can name one path in
            // the temporary directory.
            if (text.rfind("DIR", 0) == 0) text = dir.path() + text.substr(3);
            session->literal(text);
        } else if (k.rfind("wait:", 0) == 0) {
            // Gives up on the whole test if the question does not appear, because the remaining
            // keys would go to the wrong dialog.
            ASSERT_TRUE(session->waitFor(k.substr(5))) << session->screen();
        } else {  // a tmux key name
            session->keys({k});
        }
    }
    if (c.question) {
        // Does not stop the test, so the Escape below is still sent and the value is compared too.
        EXPECT_TRUE(session->waitFor(c.question)) << session->screen();
    }
    // The field must be closed by now. In the row that ends with its own Escape, that one closes
    // the field and this one closes the menu.
    session->keys({"Escape"});  // leaves the menu
    ASSERT_TRUE(waitForFileLine(results(), "changed")) << session->screen();
    std::string expected = c.value;
    if (expected.rfind("DIR", 0) == 0) expected = dir.path() + expected.substr(3);
    // The line break makes the comparison exact at the end: "ab" with blanks left behind it would
    // not match, and an empty expected value demands that nothing follows the equals sign.
    EXPECT_NE(result().find("value=" + expected + "\n"), std::string::npos) << result();
}

// Types: 1 text, 2 no blank, 3 letters, 4 letters and *, 6 directory, 7 path and name, 8 number,
// 9 number (0 is 1), 10 32-bit number, 11 base name, 17 node number, 19 existing file, 48 e-mail.
INSTANTIATE_TEST_SUITE_P(
    Types, FieldTest,
    ::testing::Values(
        FieldCase{"TextTakesBlanksAndFirstKeyClears", 1, 20, "old", {"text:a b", "Enter"}, "a b"},
        FieldCase{"TextKeepFlagAppends", 1 | 0x2000, 20, "old", {"text:er", "Enter"}, "older"},
        FieldCase{"TextCursorMovedFirstKeepsText", 1, 20, "abc", {"Home", "text:X", "Enter"}, "Xabc"},
        FieldCase{"TextInsertRefusedWhenFull", 1, 5, "", {"text:abcdefg", "Enter"}, "abcde"},
        FieldCase{"TextOverwriteMode", 1, 10, "abcd", {"Home", "IC", "text:XY", "Enter"}, "XYcd"},
        FieldCase{
            "TextEditingKeys", 1, 20, "one two three", {"C-Left", "C-Left", "DC", "BSpace", "Enter"}, "onewo three"},
        FieldCase{"TextCtrlEndAndCtrlY", 1, 20, "keep cut", {"Home", "C-Right", "C-End", "Enter"}, "keep"},
        FieldCase{"TextCtrlYClears", 1, 20, "gone", {"C-y", "text:new", "Enter"}, "new"},
        FieldCase{"TrailingBlanksRemovedOnEnter", 1, 20, "", {"text:ab  ", "Enter"}, "ab"},
        FieldCase{"ControlCodeAllowedWithFlag", 1 | 0x0800, 20, "", {"text:a", "C-b", "Enter"}, "a\x02"},
        FieldCase{"ControlCodeRefusedWithoutFlag", 1, 20, "", {"text:a", "C-b", "Enter"}, "a"},
        FieldCase{"UpperCaseFlag", 1 | 0x4000, 20, "", {"text:abc", "Enter"}, "ABC"},
        FieldCase{"NoBlankRefusesBlank", 2, 20, "", {"text:a b", "Enter"}, "ab"},
        FieldCase{"LettersOnly", 3, 20, "", {"text:a1*B", "Enter"}, "aB"},
        FieldCase{"LettersAndStar", 4, 20, "", {"text:a1*B", "Enter"}, "a*B"},
        FieldCase{"NumberDigitsOnly", 8, 5, "0", {"text:1x2", "Enter"}, "12"},
        FieldCase{"NumberRaisedToMinimum", 8, 5, "100", {"text:9", "Enter"}, "64", nullptr, 64, 256},
        FieldCase{"NumberHeldAtMaximum",
                  8,
                  5,
                  "100",
                  {"text:999", "Enter", "wait:999 is above the highest value: 256 stored", "Enter"},
                  "256",
                  nullptr,
                  64,
                  256},
        FieldCase{"NumberNeverWraps",
                  8,
                  5,
                  "0",
                  {"text:99999", "Enter", "wait:99999 is above the highest value: 65535 stored", "Enter"},
                  "65535"},
        FieldCase{"NumberZeroIsOne", 9, 5, "7", {"text:0", "Enter"}, "1"},
        FieldCase{"Number32", 10, 10, "0", {"text:4000000000", "Enter"}, "4000000000"},
        FieldCase{"NodeNumberDefaultsFromMainAka", 17, 1, "", {"text:5/7.1", "Enter"}, "2:5/7.1-0"},
        FieldCase{"NodeNumberWithFakenet", 17, 1, "", {"text:2:280/1.5-999", "Enter"}, "2:280/1.5-999"},
        FieldCase{"NodeNumberPointOnly", 17, 1, "", {"text:.3", "Enter"}, "2:280/1.3-0"},
        FieldCase{"NodeNumberFilterAndInvalid",
                  17,
                  1,
                  "",
                  {"text:1:a/2/3", "Enter", "wait:Invalid node number", "Enter", "C-y", "text:1:2/3", "Enter"},
                  "1:2/3.0-0"},
        FieldCase{"DirectoryGetsSlashAndExists", 6, 60, "", {"text:DIR/", "Enter"}, "DIR/"},
        FieldCase{"DirectoryWithoutFinalSlash", 6, 60, "", {"text:DIR", "Enter"}, "DIR/"},
        FieldCase{"OneCharacterPathGetsNoSlash", 6, 60, "", {"text:/", "Enter"}, "/"},
        FieldCase{"DirectoryRefusesBadCharacters",
                  6,
                  60,
                  "",
                  {"text:DIR/a b<c|d%e\\", "Enter", "wait:Path not found. Create ?", "y"},
                  "DIR/abcde/"},
        FieldCase{"DirectoryCreateAnswerYes",
                  6,
                  60,
                  "",
                  {"text:DIR/new/deep", "Enter", "wait:Create ?", "y"},
                  "DIR/new/deep/"},
        FieldCase{"DirectoryNotCreatedNoNoEmpties",
                  6,
                  60,
                  "",
                  {"text:DIR/missing", "Enter", "wait:Path not found. Create ?", "n", "wait:Edit path ?", "n"},
                  ""},
        FieldCase{
            "DirectoryNotCreatedEditAgain",
            6,
            60,
            "",
            {"text:DIR/missing", "Enter", "wait:Create ?", "n", "wait:Edit path ?", "y", "C-y", "text:DIR", "Enter"},
            "DIR/"},
        FieldCase{"DirectoryEscKeepsUncheckedText", 6, 60, "", {"text:DIR/missing", "Escape"}, "DIR/missing"},
        FieldCase{"PathNameMissingFile",
                  7,
                  60,
                  "",
                  {"text:DIR/", "Enter", "wait:Missing filename. Edit filename ?", "n"},
                  ""},
        FieldCase{"PathNameAcceptedInExistingDirectory", 7, 60, "", {"text:DIR/out.txt", "Enter"}, "DIR/out.txt"},
        FieldCase{"BaseNameRefusesExtension",
                  11,
                  60,
                  "",
                  {"text:DIR/base.jam", "Enter", "wait:File name may not contain an extension. Edit filename ?", "n"},
                  ""},
        FieldCase{"BaseNameExtensionFlag", 11 | 0x1000, 60, "", {"text:DIR/Base.Jam", "Enter"}, "DIR/Base.Jam"},
        FieldCase{
            "BaseNameKeepsCaseDespiteUpperFlag", 11 | 0x4000, 60, "", {"text:DIR/MixedCase", "Enter"}, "DIR/MixedCase"},
        FieldCase{"ExistingFileMissingRestoresOld",
                  19,
                  60,
                  "old.txt",
                  {"text:nothere.txt", "Enter", "wait:File not found. Continue editing ?", "n"},
                  "old.txt"},
        FieldCase{"EmailOneAtSign", 48, 40, "", {"text:a@b", "Enter"}, "a@b"},
        FieldCase{"EmailAtSignFirst", 48, 40, "", {"text:@b", "Enter", "wait:Illegal e-mail address. Edit ?", "n"}, ""},
        FieldCase{"EmailAtSignLast", 48, 40, "", {"text:a@", "Enter", "wait:Illegal e-mail address", "n"}, ""},
        FieldCase{"EmailTwoAtSigns", 48, 40, "", {"text:a@b@c", "Enter", "wait:Illegal e-mail address", "n"}, ""},
        FieldCase{"EmailFilter", 48, 40, "", {"text:a b:c;d@e", "Enter"}, "abcd@e"}),
    [](const auto& info) { return std::string(info.param.name); });
