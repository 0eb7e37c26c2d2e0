#include <curses.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <string>

#include "setup/screen/attribute_style.h"
#include "setup/screen/cell_buffer.h"
#include "setup/screen/clock_cells.h"
#include "setup/screen/colour_table.h"
#include "setup/screen/cp437.h"
#include "setup/screen/key_codes.h"
#include "setup/screen/key_decoder.h"

namespace {

// The C library's own code page 437 converter, as a second opinion on the upper half.
char32_t libcCp437(uint8_t byte) {
    // The byte order is named because plain UTF-32 may put a byte order mark in front, and out has
    // room for one character only.
    iconv_t cd = iconv_open("UTF-32LE", "CP437");
    // 0 is no glyph of the table, so a missing converter shows up as a mismatch for the byte
    // instead of passing unnoticed.
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in[1] = {static_cast<char>(byte)};
    std::array<unsigned char, 4> out{};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out.data());
    size_t inLeft = 1;
    size_t outLeft = out.size();
    size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1)) return 0;
    // The lowest byte comes first: 0x80 is converted to C7 00 00 00, which gives U+00C7.
    return static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
}

}  // namespace

TEST(Cp437Table, UpperHalfMatchesTheCLibrary) {
    for (unsigned byte = 0x80; byte < 256; ++byte)
        EXPECT_EQ(cp437ToUnicode(static_cast<uint8_t>(byte)), libcCp437(static_cast<uint8_t>(byte))) << byte;
}

TEST(Cp437Table, EveryByteIsAGlyphNeverAControlCharacter) {
    // Covers all 256 bytes, because a cell may hold any of them and a control character sent to
    // the terminal would be acted on instead of drawn.
    for (unsigned byte = 0; byte < 256; ++byte) {
        char32_t glyph = cp437ToUnicode(static_cast<uint8_t>(byte));
        EXPECT_GE(glyph, 0x20u) << byte;
        EXPECT_NE(glyph, 0x7Fu) << byte;
        EXPECT_FALSE(glyph >= 0x80 && glyph < 0xA0) << byte;  // C1 controls act as escapes too
    }
}

TEST(Cp437Table, ControlGlyphsAndLineDrawing) {
    struct Case {
        uint8_t byte;
        char32_t glyph;
    };
    for (auto [byte, glyph] :
         {Case{0x00, U' '}, Case{0x01, U'☺'}, Case{0x07, U'•'}, Case{0x0D, U'♪'}, Case{0x1B, U'←'}, Case{0x1F, U'▼'},
          Case{0x7F, U'⌂'}, Case{0xB0, U'░'}, Case{0xC4, U'─'}, Case{0xB3, U'│'}, Case{0xDA, U'┌'}, Case{0xBF, U'┐'},
          Case{0xC0, U'└'}, Case{0xD9, U'┘'}, Case{0xC9, U'╔'}, Case{0xBC, U'╝'}})
        EXPECT_EQ(cp437ToUnicode(byte), glyph) << int(byte);
}

TEST(Cp437Table, TypedCharactersMapBackToTheirByte) {
    // Starts at 0x20: the glyphs of the lower bytes have no way back, since those bytes stand for
    // control keys when typed.
    for (unsigned byte = 0x20; byte < 256; ++byte) {
        if (byte == 0xFF) continue;  // no-break space: its own glyph, checked below
        auto back = unicodeToCp437(cp437ToUnicode(static_cast<uint8_t>(byte)));
        // Stops the test here, because the next line reads the optional and may not do so when it
        // is empty.
        ASSERT_TRUE(back.has_value()) << byte;
        EXPECT_EQ(*back, byte);
    }
    EXPECT_EQ(unicodeToCp437(U'\u00A0'), 0xFF);
    EXPECT_FALSE(unicodeToCp437(U'€').has_value());
    EXPECT_FALSE(unicodeToCp437(U'☺').has_value());  // Ctrl+A is the key, not the glyph
}

TEST(CellBufferTest, ReadWriteRoundTripAndClipping) {
    CellBuffer buffer;
    buffer.clear(Cell{' ', 15});
    buffer.putText(78, 3, "abcd", 0x1E);  // c and d fall off the right edge
    EXPECT_EQ(buffer.at(78, 3), (Cell{'a', 0x1E}));
    EXPECT_EQ(buffer.at(79, 3), (Cell{'b', 0x1E}));
    // Both corners belong to the rectangle, so columns 76 to 81 and rows 2 to 3 make 6 x 2 = 12
    // cells, of which columns 80 and 81 are outside the screen.
    auto saved = buffer.read(CellRect{76, 2, 81, 3});  // partly outside: blanks there
    ASSERT_EQ(saved.size(), 12u);
    // Cells are stored row by row: row 3 starts at index 6 and column 78 is 2 further, which is
    // index 8.
    EXPECT_EQ(saved[4 + 6 - 2], (Cell{'a', 0x1E}));
    // Overwrites the saved area with something else, so that the checks after write() can only
    // pass if the cells were really put back. Column 75 is just outside the rectangle and must
    // keep the fill.
    buffer.fill(CellRect{70, 0, 79, 24}, Cell{0xB1, 0x70});
    buffer.write(CellRect{76, 2, 81, 3}, saved);
    EXPECT_EQ(buffer.at(78, 3), (Cell{'a', 0x1E}));
    EXPECT_EQ(buffer.at(76, 2), (Cell{' ', 15}));
    EXPECT_EQ(buffer.at(75, 2), (Cell{0xB1, 0x70}));
}

TEST(CellBufferTest, OnlyChangedCellsAreDirty) {
    CellBuffer buffer;
    buffer.clearDirty();
    // Writing the cell that is already there must not mark it, otherwise unchanged parts would be
    // drawn again.
    buffer.put(5, 5, buffer.at(5, 5));
    EXPECT_FALSE(buffer.anyDirty());
    buffer.putAttribute(5, 5, 0x4F);
    EXPECT_TRUE(buffer.dirty(5, 5));
    EXPECT_FALSE(buffer.dirty(6, 5));
}

TEST(ColourTableTest, SetsAndOpeningValues) {
    ColourTable table = ColourTable::opening();
    EXPECT_EQ(table.entries, (std::array<uint8_t, 17>{4, 14, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 7, 0x20}));
    ColourTable unchanged = table;
    // Only sets 0, 1 and 2 have colours; another number must leave the whole table as it was.
    table.applySet(3);
    EXPECT_EQ(table, unchanged);
    table.applySet(0);
    EXPECT_EQ(table.entries, (std::array<uint8_t, 17>{2, 14, 10, 15, 14, 11, 14, 7, 7, 1, 14, 1, 14, 0, 15, 15, 24}));
    // Each set is applied on top of the one before, and comparing all 17 entries shows that
    // nothing of the previous set is left over.
    table.applySet(1);
    EXPECT_EQ(table.entries, (std::array<uint8_t, 17>{7, 15, 8, 0, 4, 15, 14, 7, 1, 11, 14, 1, 14, 0, 0, 15, 24}));
    table.applySet(2);
    EXPECT_EQ(table.entries, (std::array<uint8_t, 17>{3, 11, 8, 1, 4, 15, 14, 7, 1, 15, 14, 1, 14, 0, 0, 15, 24}));
}

TEST(AttributeStyleTest, ConsoleColoursAndMonochrome) {
    // The console has blue in bit 0 and red in bit 2, curses the other way round. So 6 (binary
    // 110) becomes 3, COLOR_YELLOW, and 14 is the same colour plus 8 for bright.
    EXPECT_EQ(cursesColour(1), COLOR_BLUE);
    EXPECT_EQ(cursesColour(4), COLOR_RED);
    EXPECT_EQ(cursesColour(6), COLOR_YELLOW);
    EXPECT_EQ(cursesColour(14), COLOR_YELLOW + 8);
    // Pair 0 is the terminal's default pair in curses, so the pair number is the attribute plus
    // one.
    EXPECT_EQ(cellStyle(0x1E, ColourDepth::sixteen).pair, 0x1E + 1);
    // With eight colours the bright bit can't be part of the pair. Foreground 14 becomes 6 with
    // the first flag set, and background 1 gives pair 1 * 8 + 6 + 1 = 15.
    EXPECT_EQ(cellStyle(0x1E, ColourDepth::eight), (CellStyle{1 * 8 + 6 + 1, true, false, false}));
    struct Case {
        uint8_t attribute;
        CellStyle style;
    };
    // Without colours everything stays in pair 0 and the flags carry the difference: 15 sets the
    // first, 112 (0x70, dark on light) the second and 135 (0x87, the top bit) the third.
    for (auto [attribute, style] : {Case{7, {0, false, false, false}}, Case{15, {0, true, false, false}},
                                    Case{112, {0, false, true, false}}, Case{135, {0, false, false, true}}})
        EXPECT_EQ(cellStyle(attribute, ColourDepth::none), style) << int(attribute);
    int fg = 0, bg = 0;
    // The way back from pair to colours: 0x50 minus one is 0x4F, foreground 15 and background 4.
    pairColours(0x4F + 1, ColourDepth::sixteen, fg, bg);
    EXPECT_EQ(fg, COLOR_WHITE + 8);
    EXPECT_EQ(bg, COLOR_RED);
}

TEST(ClockTest, HourBelowTenHasABlank) {
    // The length is passed along, so the comparison doesn't depend on a terminating zero after the
    // five characters.
    EXPECT_EQ(std::string(clockText(9, 5).data(), 5), " 9:05");
    EXPECT_EQ(std::string(clockText(14, 30).data(), 5), "14:30");
    EXPECT_EQ(std::string(clockText(0, 0).data(), 5), " 0:00");
}

TEST(KeyDecoderTest, TerminalKeysGiveTheConsoleCodes) {
    // These codes are known only at run time, so the test picks its own, above KEY_MAX (511) where
    // they can't clash with a standard curses key.
    ModifiedKeyCodes modified{600, 601, 602, 603, 604, 605};
    struct Case {
        RawKey raw;
        uint16_t code;
    };
    // The flag tells a curses key code from a typed character. Keys without a character have their
    // code in the high byte and 0 in the low one, so F7 is 0x3B00 + 6 * 0x100 = 0x4100. Characters
    // give their code page 437 byte, and the variants of Backspace and Enter end up as 8 and 13.
    const Case cases[] = {
        {{true, KEY_UP}, key::up},
        {{true, KEY_DOWN}, key::down},
        {{true, KEY_LEFT}, key::left},
        {{true, KEY_RIGHT}, key::right},
        {{true, KEY_PPAGE}, 0x4900},
        {{true, KEY_NPAGE}, 0x5100},
        {{true, KEY_HOME}, 0x4700},
        {{true, KEY_END}, 0x4F00},
        {{true, KEY_IC}, 0x5200},
        {{true, KEY_DC}, 0x5300},
        {{true, KEY_F(1)}, 0x3B00},
        {{true, KEY_F(7)}, 0x4100},
        {{true, KEY_F(10)}, 0x4400},
        {{true, KEY_BACKSPACE}, 8},
        {{true, KEY_ENTER}, 13},
        {{true, 600}, 0x7300},
        {{true, 601}, 0x7400},
        {{true, 602}, 0x7500},
        {{true, 604}, 0x8400},
        {{true, 605}, 0x7600},
        {{false, 'a'}, 0x61},
        {{false, 127}, 8},
        {{false, 8}, 8},
        {{false, 13}, 13},
        {{false, 10}, 13},
        {{false, 25}, key::ctrlY},
        {{false, 27}, key::esc},
        {{false, U'é'}, 0x82},
        {{false, U'░'}, 0xB0},
    };
    for (const auto& c : cases) {
        auto code = decodeKey(c.raw, modified);
        ASSERT_TRUE(code.has_value()) << c.raw.value;
        EXPECT_EQ(*code, c.code) << c.raw.value;
    }
}

TEST(KeyDecoderTest, IgnoredKeys) {
    ModifiedKeyCodes none;
    EXPECT_FALSE(decodeKey({false, 3}, none));                // Ctrl+C
    EXPECT_FALSE(decodeKey({false, 0}, none));                // code 0 is never returned
    EXPECT_EQ(decodeKey({false, U'€'}, none), key::uncoded);  // no code page 437 byte: said, not stored
    EXPECT_FALSE(decodeKey({true, KEY_MOUSE}, none));         // not a key of the program
    EXPECT_FALSE(decodeKey({true, 0}, none));                 // a terminal without Ctrl+Left does not match 0
}

TEST(KeyDecoderTest, EscapeSequencesTheTerminalTypeDidNotName) {
    const std::pair<std::string_view, std::optional<uint16_t>> cases[] = {
        {"[1~", key::home},     {"[4~", key::end},       {"[3~", key::del},        {"[5;5~", key::pageUp},
        {"[H", key::home},      {"OF", key::end},        {"[1;5D", key::ctrlLeft}, {"[A", key::up},
        {"[99~", std::nullopt}, {"[1;5A", std::nullopt}, {"[Z", std::nullopt},     {"x", std::nullopt},
    };
    for (const auto& [body, expected] : cases) EXPECT_EQ(decodeEscapeSequence(body), expected) << body;
}

TEST(KeyDecoderTest, AltLetters) {
    // The high byte follows the position of the key on the keyboard, not the alphabet, so the
    // codes can't be calculated from the letter. Upper and lower case are both accepted.
    EXPECT_EQ(altLetterCode('a'), 0x1E00);
    EXPECT_EQ(altLetterCode('B'), 0x3000);
    EXPECT_EQ(altLetterCode('o'), 0x1800);
    EXPECT_EQ(altLetterCode('u'), 0x1600);
    EXPECT_EQ(altLetterCode('t'), 0x1400);
    EXPECT_EQ(altLetterCode('f'), 0x2100);
    EXPECT_EQ(altLetterCode('q'), 0x1000);
    EXPECT_EQ(altLetterCode('m'), 0x3200);
    EXPECT_FALSE(altLetterCode('1'));
}
