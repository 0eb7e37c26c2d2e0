#pragma once
// The screen colours every drawing call takes its colours from, chosen by the "Color set" setting.
#include <array>
#include <cstddef>
#include <cstdint>

enum class ColourEntry : uint8_t {
    windowBackground = 0,
    frame = 1,
    frameInactive = 2,
    label = 3,
    value = 4,
    highlight = 5,
    titleForeground = 6,
    titleBackground = 7,
    selectionBackground = 8,
    selectionForeground = 9,
    inputForeground = 10,
    inputBackground = 11,
    helpForeground = 12,
    helpBackground = 13,
    question = 14,
    monochromeInterior = 15,
    windowStyle = 16,
};

// Bits of the window style entry.
namespace window_style {
inline constexpr uint8_t frameMask = 0x03;
inline constexpr uint8_t titleLeft = 0x04;
inline constexpr uint8_t titleRight = 0x08;
inline constexpr uint8_t shadow = 0x10;
inline constexpr uint8_t noSaveUnder = 0x20;
}  // namespace window_style

inline constexpr int kColourSetCount = 3;  // 0 Summer, 1 Winter, 2 Marine

struct ColourTable {
    std::array<uint8_t, 17> entries{};

    uint8_t operator[](ColourEntry e) const { return entries[static_cast<size_t>(e)]; }
    uint8_t& operator[](ColourEntry e) { return entries[static_cast<size_t>(e)]; }

    // The values before a set is applied (the opening screen).
    static ColourTable opening();
    // A set above 2 keeps the table as it is.
    void applySet(unsigned colourSet);
    bool operator==(const ColourTable&) const = default;
};
