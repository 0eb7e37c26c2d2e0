/*
 * Checks the parts of the setup screens that work without a terminal: character filters, field
 * checks, node numbers and masks, group sets, flag cycling, menus and file name rules. Most tests
 * run a table of inputs through one function and print the input when a row fails. The tests share
 * no state, so a row or a test can be added without regard to the order.
 */
#include <gtest/gtest.h>

#include <array>

#include "setup/ui/field_checks.h"
#include "setup/ui/field_filter.h"
#include "setup/ui/file_name_rules.h"
#include "setup/ui/group_set.h"
#include "setup/ui/item_text.h"
#include "setup/ui/menu.h"
#include "setup/ui/node_number.h"
#include "support/temp_dir.h"

TEST(FieldFilterTest, RefusedCharactersPerType) {
    struct Case {
        unsigned type;
        const char* accepted;
        const char* refused;
    };
    // Each row gives a type, characters that must pass and characters that must be turned away.
    // Types 1 and 2 differ in two of them: 1 takes the space and 0xff, 2 takes neither.
    const Case cases[] = {
        {1, " a~\x80\xfe\xff", ""}, {2, "a~\x80\xfe", " \xff"},       {3, "aZ", "1*- "},
        {4, "aZ*", "1- "},          {8, "0123456789", "a-: "},        {17, "09:/.-", "a ,"},
        {20, " a~", "\x80\x7f"},    {6, "a/._-~:", " <>|?*+%\\\x80"}, {7, "a/.%", " <>|?*+\\"},
        {19, "a/.%", " <>|?*+\\"},  {48, "a@.-_", " <>|?*+:;\\"},
    };
    for (const auto& c : cases) {
        // The loop ends at the terminating zero, so code 0 can't be tried from this table. The
        // cast to uint8_t matters where char is signed: 0x80 would otherwise be negative.
        for (const char* p = c.accepted; *p; ++p)
            EXPECT_TRUE(filterTypedChar(uint16_t(c.type), uint8_t(*p), ControlCodes::refused, EditMode::insert))
                << c.type << " '" << *p << "'";
        for (const char* p = c.refused; *p; ++p)
            EXPECT_FALSE(filterTypedChar(uint16_t(c.type), uint8_t(*p), ControlCodes::refused, EditMode::insert))
                << c.type << " '" << *p << "'";
    }
}

TEST(FieldFilterTest, ControlCodesNeedFlagAndSettingAndNoPath) {
    // The result is the character to store, which may differ from the one typed, and it tests as
    // false for a refusal. Code 1 passes here with both the flag and the setting; the next two
    // lines take away one of them each.
    EXPECT_EQ(filterTypedChar(1 | item_flag::controlCodes, 1, ControlCodes::allowed, EditMode::insert), 1);
    EXPECT_FALSE(filterTypedChar(1 | item_flag::controlCodes, 1, ControlCodes::refused, EditMode::insert));
    EXPECT_FALSE(filterTypedChar(1, 1, ControlCodes::allowed, EditMode::insert));
    // Flag and setting together are still not enough for type 6, nor for code 27 in a type that
    // takes code 1.
    EXPECT_FALSE(filterTypedChar(6 | item_flag::controlCodes, 1, ControlCodes::allowed, EditMode::insert));
    EXPECT_FALSE(filterTypedChar(1 | item_flag::controlCodes, 27, ControlCodes::allowed, EditMode::insert));
    // The upperCase flag turns q into Q for type 1, while type 7 keeps the letter as typed in
    // spite of the flag.
    EXPECT_EQ(filterTypedChar(1 | item_flag::upperCase, 'q', ControlCodes::refused, EditMode::insert), 'Q');
    EXPECT_EQ(filterTypedChar(7 | item_flag::upperCase, 'q', ControlCodes::refused, EditMode::overwrite), 'q');
}

TEST(FieldChecksTest, EmailAndExtension) {
    EXPECT_TRUE(validEmailAddress(""));
    // One @ with text on both sides is what passes. The refused ones break this in four ways:
    // nothing before it, nothing after it, a second @, and none at all.
    EXPECT_TRUE(validEmailAddress("a@b"));
    EXPECT_FALSE(validEmailAddress("@b"));
    EXPECT_FALSE(validEmailAddress("a@"));
    EXPECT_FALSE(validEmailAddress("a@b@c"));
    EXPECT_FALSE(validEmailAddress("ab"));
    EXPECT_TRUE(hasExtension("/x/base.jam"));
    // A dot in a directory name doesn't count as an extension, and neither does the dot that
    // begins a file name.
    EXPECT_FALSE(hasExtension("/x.y/base"));
    EXPECT_FALSE(hasExtension("/x/.hidden"));
    // A relative path is put behind the base directory, an absolute one stays as it is.
    EXPECT_EQ(resolvedPath("sub/", "/sys/"), "/sys/sub/");
    EXPECT_EQ(resolvedPath("/abs/", "/sys/"), "/abs/");
}

TEST(NodeNumberTest, LeftOutPartsComeFromTheAka) {
    // Just entries 0 and 3 get an address, so the table can tell the main address from another AKA
    // and from one that isn't defined.
    std::array<AkaEntry, kAkaCount> akas{};
    akas[0].address = {2, 280, 1, 0};
    akas[3].address = {21, 1, 100, 0};
    struct Case {
        const char* text;
        int aka;
        FtnAddress expected;
        const char* message;
    };
    // Parts left out on the left come from the chosen AKA: 5/7 becomes 2:5/7 with AKA 0 but 21:5/7
    // with AKA 3, and .3 becomes 2:280/1.3. A zone must be followed by both net and node, so 1:2
    // is refused. Zone 0 is refused too, and so is 70000, which doesn't fit in 16 bits.
    const Case cases[] = {
        {"1:2/3.4", 0, {1, 2, 3, 4}, nullptr},
        {"5/7", 0, {2, 5, 7, 0}, nullptr},
        {"7.2", 0, {2, 280, 7, 2}, nullptr},
        {".3", 0, {2, 280, 1, 3}, nullptr},
        {"5/7", 3, {21, 5, 7, 0}, nullptr},
        {"5/7", 9, {2, 5, 7, 0}, nullptr},  // AKA 9 not defined: the main address
        {"", 0, {}, nullptr},
        {"1:2", 0, {}, kInvalidNodeNumber},
        {"1:2/", 0, {}, kInvalidNodeNumber},
        {"0:2/3", 0, {}, kInvalidNodeNumber},
        {"1:2/70000", 0, {}, kInvalidNodeNumber},
        {"1/2:3", 0, {}, kInvalidNodeNumber},
        {"abc", 0, {}, kInvalidNodeNumber},
    };
    for (const auto& c : cases) {
        auto result = parseNodeNumber(c.text, akas, c.aka);
        EXPECT_EQ(result.address, c.expected) << c.text;
        // A null message means that no complaint is expected; it becomes "" because a std::string
        // can't be made from a null pointer.
        EXPECT_EQ(result.message.value_or(""), std::string(c.message ? c.message : "")) << c.text;
    }
    std::array<AkaEntry, kAkaCount> none{};
    // A short form has nothing to fill the gaps from when no AKA is set, and this gets a message
    // of its own.
    EXPECT_EQ(parseNodeNumber("5/7", none, 0).message.value_or(""), kNoMainAka);
    // Without any address yet, a full one is the way to enter the main address.
    auto first = parseNodeNumber("2:280/5555.1", none, 0);
    EXPECT_EQ(first.address, (FtnAddress{2, 280, 5555, 1}));
    EXPECT_FALSE(first.message.has_value());
    // Bad syntax is reported as such even when the main address is missing as well.
    EXPECT_EQ(parseNodeNumber("2:280", none, 0).message.value_or(""), kInvalidNodeNumber);
}

TEST(NodeNumberTest, Masks) {
    struct Case {
        const char* mask;
        int levelBefore;
        Wildcards wildcards;
        HashDigits hash;
        int result;
        int levelAfter;
    };
    // levelBefore says how much of an address is already known: 280/1 passes at level 1, where the
    // zone is given, and fails at level 0. After a success the level is 3 for a mask down to the
    // node and 4 with a point. A wildcard passes at the end of a part (28?) but not in the middle
    // (2*0). A lone * passes even with wildcards refused and leaves the level at 0.
    const Case cases[] = {
        {"2:280/1.3", 0, Wildcards::refused, HashDigits::refused, 0, 4},
        {"2:280/1", 0, Wildcards::refused, HashDigits::refused, 0, 3},
        {"280/1", 1, Wildcards::refused, HashDigits::refused, 0, 3},
        {"280/1", 0, Wildcards::refused, HashDigits::refused, -1, 0},
        {"5", 3, Wildcards::refused, HashDigits::refused, 0, 3},
        {"2:28?/*", 0, Wildcards::allowed, HashDigits::refused, 0, 3},
        {"2:28?/1", 0, Wildcards::refused, HashDigits::refused, -1, 0},
        {"2:2*0/1", 0, Wildcards::allowed, HashDigits::refused, -1, 0},
        {"2:28#/1", 0, Wildcards::refused, HashDigits::allowed, 0, 3},
        {"*", 0, Wildcards::refused, HashDigits::refused, 0, 0},
        {"2:123456/1", 0, Wildcards::refused, HashDigits::refused, -1, 0},
        {"2/1:3", 0, Wildcards::refused, HashDigits::refused, -1, 0},
    };
    for (const auto& c : cases) {
        // checkNodeMask changes the level it is given, so it gets a copy and the row stays as it
        // was.
        int level = c.levelBefore;
        EXPECT_EQ(checkNodeMask(c.mask, level, c.wildcards, c.hash), c.result) << c.mask;
        // The level is compared after a success alone; the 0 in the refused rows says nothing
        // about what is left in it.
        if (c.result == 0) {
            EXPECT_EQ(level, c.levelAfter) << c.mask;
        }
    }
}

TEST(GroupSetTest, PlusThenBLeavesAllButB) {
    // From the empty set + selects all 26 groups. The b then takes B out again, which also shows
    // that a small letter works like the capital.
    uint32_t set = groupSetAfterKey(0, '+');
    set = groupSetAfterKey(set, 'b');
    EXPECT_EQ(groupSetText(set), "ACDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(groupSetAfterKey(set, '-'), 0u);
    // Bit 0 shows as M, bit 1 as 1, and the letters start with A at bit 10, so bit 31 is the 22nd
    // letter, V.
    EXPECT_EQ(akaSetText(0x1 | 0x2 | (1u << 10) | (1u << 31)), "M1AV");
    EXPECT_EQ(boardText(0), "None");
    // A number is padded with spaces to four characters, the width of "None".
    EXPECT_EQ(boardText(7), "7   ");
}

TEST(FlagCycleTest, ThreeStatesOrToggle) {
    std::array<uint8_t, 8> bytes{};
    // The field is a view of bytes, so cycleFlag writes straight into the array that is looked at
    // below.
    FlagField field{std::span<uint8_t, 8>(bytes), 0};
    EXPECT_EQ(flagMarks(field), "--------");
    cycleFlag(field, 1, false);
    EXPECT_EQ(flagMarks(field), "-x------");
    cycleFlag(field, 1, false);
    EXPECT_EQ(flagMarks(field), "-o------");
    // While flag 1 shows o, it is held as bit 1 (0x02) of byte 4.
    EXPECT_EQ(bytes[4], 0x02);
    cycleFlag(field, 1, false);
    EXPECT_EQ(flagMarks(field), "--------");
    // With true the flag has two states instead of three, so the second call already brings back
    // the dash.
    cycleFlag(field, 7, true);
    cycleFlag(field, 7, true);
    EXPECT_EQ(flagMarks(field), "--------");
}

TEST(MenuTest, FortyItemsAtMostAndHotKeys) {
    Menu menu = newMenu(" M ");
    MenuItem item;
    item.type = 24;
    item.label = "Item";
    for (int i = 0; i < 40; ++i) EXPECT_EQ(addItem(menu, item), 0);
    // Item 41 is refused with -1, and the row count stays at 40.
    EXPECT_EQ(addItem(menu, item), -1);
    EXPECT_EQ(menu.rows, 40);
    item.label = "no hot key";
    EXPECT_EQ(item.hotKey(), 0);
    item.label = "the Name";
    // The hot key is the capital letter, not the first letter; a label without a capital gives 0.
    EXPECT_EQ(item.hotKey(), 'N');
}

TEST(FileNameRulesTest, DevicesSystemFilesAndLinks) {
    TempDir dir;
    std::string sys = dir.path() + "/";
    dir.write("tolvo.cfg", "x");
    dir.write("other.txt", "x");
    // A hard link is the same file under another name, so alias.txt can't be recognized by its
    // name. Without the link its row below would prove nothing, hence ASSERT.
    ASSERT_EQ(link(dir.file("tolvo.cfg").c_str(), dir.file("alias.txt").c_str()), 0);
    struct Case {
        std::string name;
        FileNamePurpose purpose;
        const char* refusal;
    };
    // Device and system file names count in any directory and in either case. The purpose matters
    // as well: tolvo.log may be read but not written. A destination that doesn't exist yet is
    // fine, whereas a directory or /dev/null is refused for not being a plain file.
    const Case cases[] = {
        {"CON", FileNamePurpose::destination, "Can't read from or write to the console"},
        {"/x/con", FileNamePurpose::source, "Can't read from or write to the console"},
        {"clock$", FileNamePurpose::destination, "Can't read from oR write to the clock device"},
        {"/tmp/TOLVO.AR", FileNamePurpose::destination, "Can't write to Tolvo system files"},
        {"/tmp/tolvo.log", FileNamePurpose::destination, "Can't write to Tolvo system files"},
        {"/tmp/tolvo.log", FileNamePurpose::source, ""},
        {dir.file("alias.txt"), FileNamePurpose::destination, "Can't write to Tolvo system files"},
        {dir.file("other.txt"), FileNamePurpose::destination, ""},
        {"/dev/null", FileNamePurpose::destination, "Not a plain file"},
        {dir.path(), FileNamePurpose::source, "Not a plain file"},
        {dir.file("new.txt"), FileNamePurpose::destination, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fileNameRefusal(c.name, sys, c.purpose).value_or(""), c.refusal) << c.name;
}
