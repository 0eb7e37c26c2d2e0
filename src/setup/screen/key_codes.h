#pragma once
// Key codes as getKey returns them: ASCII for plain keys, scan code x 256 for extended keys.
#include <cstdint>

namespace key {
inline constexpr uint16_t backspace = 8;
inline constexpr uint16_t tab = 9;
inline constexpr uint16_t enter = 13;
inline constexpr uint16_t esc = 27;
// Ctrl with a letter gives the letter's place in the alphabet: Y is 25, F is 6.
inline constexpr uint16_t ctrlY = 25;
inline constexpr uint16_t ctrlF = 6;
inline constexpr uint16_t shiftTab = 0x0F00;
// decodeKey counts up from f1 in steps of 0x100, so f1 to f10 must stay consecutive.
inline constexpr uint16_t f1 = 0x3B00;
inline constexpr uint16_t f2 = 0x3C00;
inline constexpr uint16_t f3 = 0x3D00;
inline constexpr uint16_t f4 = 0x3E00;
inline constexpr uint16_t f5 = 0x3F00;
inline constexpr uint16_t f6 = 0x4000;
inline constexpr uint16_t f7 = 0x4100;
inline constexpr uint16_t f8 = 0x4200;
inline constexpr uint16_t f9 = 0x4300;
inline constexpr uint16_t f10 = 0x4400;
// f11 and f12 don't continue that run and are looked up in a table instead.
inline constexpr uint16_t f11 = 0x8500;
inline constexpr uint16_t f12 = 0x8600;
inline constexpr uint16_t home = 0x4700;
inline constexpr uint16_t up = 0x4800;
inline constexpr uint16_t pageUp = 0x4900;
inline constexpr uint16_t left = 0x4B00;
inline constexpr uint16_t right = 0x4D00;
inline constexpr uint16_t end = 0x4F00;
inline constexpr uint16_t down = 0x5000;
inline constexpr uint16_t pageDown = 0x5100;
inline constexpr uint16_t ins = 0x5200;
inline constexpr uint16_t del = 0x5300;
inline constexpr uint16_t ctrlLeft = 0x7300;
inline constexpr uint16_t ctrlRight = 0x7400;
inline constexpr uint16_t ctrlEnd = 0x7500;
inline constexpr uint16_t ctrlPageDown = 0x7600;
inline constexpr uint16_t ctrlHome = 0x7700;
inline constexpr uint16_t ctrlPageUp = 0x8400;
// Alt + letter: the scan code of the letter's key.
inline constexpr uint16_t altA = 0x1E00;
// altLetterCode computes these from the keyboard row: B is the fifth key of the row starting at
// 0x2C, so 0x2C + 4 = 0x30.
inline constexpr uint16_t altB = 0x3000;
inline constexpr uint16_t altF = 0x2100;
inline constexpr uint16_t altO = 0x1800;
inline constexpr uint16_t altT = 0x1400;
inline constexpr uint16_t altU = 0x1600;

// A typed character that code page 437, the stored texts' character set, has no byte for.
inline constexpr uint16_t uncoded = 0xFF00;
[[nodiscard]] constexpr bool isExtended(uint16_t code) { return code >= 0x100; }
}  // namespace key
