/*
 * Fixed tables that pair the text shown for a choice with the number kept for it, usable in
 * constant expressions. The number comes from the entry itself and not from its place in the list,
 * so the display order can change without touching stored settings.
 */
#pragma once
// The choices of the settings menus, with the bytes they store: one list each, for the menus and for the text form
// of the configuration.
#include <cstdint>
#include <span>
#include <string_view>

// name is a view and owns nothing; the string literals below outlive it.
struct Choice {
    std::string_view name;
    uint32_t value;
};

// 0 already means ARC, so "None" needs a value of its own, and 7 has no entry.
inline constexpr Choice kCompressionChoices[] = {{"None", 0xFF}, {"ARC", 0}, {"ZIP", 1}, {"LZH", 2},
                                                 {"PAK", 3},     {"ZOO", 4}, {"ARJ", 5}, {"SQZ", 6},
                                                 {"UC2", 8},     {"RAR", 9}, {"JAR", 10}};
inline constexpr Choice kMailerChoices[] = {
    {"FrontDoor", 0}, {"InterMail", 1}, {"D'Bridge", 2}, {"Binkley/Portal of Power", 3}, {"MainDoor", 4}, {"Xenia", 5}};
inline constexpr Choice kLogStyleChoices[] = {
    {"FrontDoor", 0}, {"QuickBBS", 1}, {"D'Bridge", 2}, {"Binkley", 3}, {"Tolvo (W32)", 4}};
// Listed by program and release, not by number: the second entry stores 4 and the fourth stores 1.
inline constexpr Choice kBbsProgramChoices[] = {{"RemoteAccess < 2.00", 0},
                                                {"RemoteAccess 2.00/2.02", 4},
                                                {"RemoteAccess >= 2.50", 5},
                                                {"SuperBBS", 1},
                                                {"QuickBBS", 2},
                                                {"TAG", 3},
                                                {"ProBoard", 6},
                                                {"EleBBS", 7}};
// 2 and 4 have no entry, so the third one stores 3.
inline constexpr Choice kTearlineChoices[] = {
    {"Default", 0}, {"Custom + TID", 1}, {"Empty + TID", 3}, {"Absent + TID", 5}, {"Default + TID", 6}};
inline constexpr Choice kColorSetChoices[] = {{"Summer", 0}, {"Winter", 1}, {"Marine", 2}};
