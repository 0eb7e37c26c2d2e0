#pragma once
#include <cstdint>

// Bit n stands for the switch letter 'A' + n.
constexpr uint32_t switchBit(char letter) { return 1u << (letter - 'A'); }

// Parses the trailing "/X" switches of a command line. argc is reduced by the switches found, so the caller sees
// only its plain parameters. Misplaced or illegal switches end the program with exit code 4.
uint32_t parseSwitches(int& argc, char** argv, uint32_t allowed);
