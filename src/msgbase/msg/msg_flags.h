#pragma once
// Bits of the FLAGS kludge lines of a message text.
#include <cstdint>
#include <string_view>

inline constexpr uint16_t kFlagsDir = 0x01;
inline constexpr uint16_t kFlagsImm = 0x02;
inline constexpr uint16_t kFlagsFrq = 0x04;
inline constexpr uint16_t kFlagsLok = 0x80;

// Every "\x01FLAGS " line (at the start or behind a CR or LF) adds the bits of its words
// DIR, IMM, FRQ and LOK; a line that does not end in a CR adds nothing.
uint16_t flagsKludgeBits(std::string_view text);
