/*
 * Translates console attribute bytes into curses colour pairs and text attributes for a given
 * colour depth. cellStyle picks the pair number for a cell and pairColours inverts that numbering
 * when the pairs are set up, so the two must change together. Both count from 1 because curses
 * reserves pair 0 for the default colours.
 */
#include "setup/screen/attribute_style.h"

int cursesColour(int consoleColour) {
    // Console bit order is blue, green, red; curses has red, green, blue.
    static constexpr int kLow[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // The brightness bit, 8, has the same place in both orders: 12 becomes 1 + 8 = 9.
    return kLow[consoleColour & 7] + (consoleColour & 8);
}

CellStyle cellStyle(uint8_t attribute, ColourDepth depth) {
    int foreground = attribute & 0x0F;
    int background = attribute >> 4;
    CellStyle style;
    switch (depth) {
        case ColourDepth::sixteen: style.pair = attribute + 1; break;
        case ColourDepth::eight:
            // Attribute 30 (background 1, foreground 14) gives 1 * 8 + 6 + 1 = 15 with bold;
            // pairColours turns 15 back into curses colours 3 on 4.
            style.pair = (background & 7) * 8 + (foreground & 7) + 1;
            style.bold = (foreground & 8) != 0;
            break;
        case ColourDepth::none:
            style.reverse = (background & 7) != 0;
            style.bold = (foreground & 8) != 0;
            style.blink = (background & 8) != 0;
            break;
    }
    return style;
}

int pairCount(ColourDepth depth) {
    switch (depth) {
        case ColourDepth::sixteen: return 256;
        case ColourDepth::eight: return 64;
        case ColourDepth::none: return 0;
    }
    return 0;
}

void pairColours(int pair, ColourDepth depth, int& foreground, int& background) {
    int index = pair - 1;
    if (depth == ColourDepth::sixteen) {
        foreground = cursesColour(index & 0x0F);
        background = cursesColour(index >> 4);
    } else {
        foreground = cursesColour(index % 8);
        background = cursesColour(index / 8);
    }
}
