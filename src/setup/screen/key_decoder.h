#pragma once
// Turns what curses reads into the 16-bit key codes. Pure, so it is tested without a terminal.
#include <cstdint>
#include <optional>
#include <string_view>

// The curses codes of the Ctrl+cursor keys, which terminfo names (kLFT5 ...) and which
// differ between terminals; 0 where the terminal has none.
struct ModifiedKeyCodes {
    int ctrlLeft = 0;
    int ctrlRight = 0;
    int ctrlEnd = 0;
    int ctrlHome = 0;
    int ctrlPageUp = 0;
    int ctrlPageDown = 0;
};

// One read of get_wch: a function key (KEY_CODE_YES) or a character.
struct RawKey {
    bool functionKey = false;
    uint32_t value = 0;
};

// The code of a key read alone; none for keys the program ignores (Ctrl+C, unknown
// function keys); key::uncoded for a character without a code page 437 byte.
[[nodiscard]] std::optional<uint16_t> decodeKey(const RawKey& raw, const ModifiedKeyCodes& modified);

// Alt + letter (either case) arrives as Esc and the letter: the letter's scan code x 256.
[[nodiscard]] std::optional<uint16_t> altLetterCode(uint32_t character);

// The key of an escape sequence that curses did not know (a terminal other than TERM says):
// body is what followed the Esc, from its '[' or 'O' to the final byte. None for a sequence
// with no meaning here, which is then dropped whole instead of arriving as Esc and letters.
[[nodiscard]] std::optional<uint16_t> decodeEscapeSequence(std::string_view body);
