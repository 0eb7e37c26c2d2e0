#pragma once
// The five cells of the clock in the top line: " 9:05" or "14:30".
#include <array>

std::array<char, 5> clockText(int hour, int minute);
