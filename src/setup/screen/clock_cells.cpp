/*
 * Splits hour and minute into digits, padding only the hour with a blank: 0 and 7 give " 0:07".
 */
#include "setup/screen/clock_cells.h"

std::array<char, 5> clockText(int hour, int minute) {
    return {hour < 10 ? ' ' : static_cast<char>('0' + hour / 10), static_cast<char>('0' + hour % 10), ':',
            static_cast<char>('0' + minute / 10), static_cast<char>('0' + minute % 10)};
}
