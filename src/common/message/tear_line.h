#pragma once
#include <string>
#include <string_view>

// tearType values of the configuration. 6 and above behave as "default with TID".
enum TearType : unsigned {
    kTearDefault = 0,
    kTearCustomTid = 1,
    kTearEmptyTid = 2,
    kTearEmptyTid2 = 3,
    kTearAbsentTid = 4,
    kTearAbsentTid2 = 5,
    kTearDefaultTid = 6,
};

struct TearLine {
    std::string text;  // the tear line with its CR; empty when none is written
    bool withTid = false;
};

TearLine tearLine(unsigned tearType, std::string_view customTear);

// Replaces an existing "\x01TID:" line by a new one at the front of the text.
void addTid(std::string& text);
