#pragma once
// How a cell attribute (the 16-colour console byte) is shown by curses. Pure, for tests.
#include <cstdint>

enum class ColourDepth {
    none,     // attributes only: 7 normal, 15 bold, 112 inverse, 135 blinking
    eight,    // 8 x 8 pairs, bright foregrounds bold, bright backgrounds dropped
    sixteen,  // 16 x 16 pairs
};

struct CellStyle {
    int pair = 0;  // colour pair number, 0 for none
    bool bold = false;
    bool reverse = false;
    bool blink = false;
    bool operator==(const CellStyle&) const = default;
};

// The curses colour number of a console colour (console order: blue 1, green 2, cyan 3, red 4 ...).
int cursesColour(int consoleColour);
CellStyle cellStyle(uint8_t attribute, ColourDepth depth);
// How many pairs a depth needs (1 .. n are used).
int pairCount(ColourDepth depth);
// Foreground and background console colours of a pair number, for its set-up.
void pairColours(int pair, ColourDepth depth, int& foreground, int& background);
