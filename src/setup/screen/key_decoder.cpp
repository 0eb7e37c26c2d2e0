/*
 * Maps single key reads, Alt letters and raw escape sequences onto one set of 16-bit codes, using
 * constant tables and scan code arithmetic. The three decoders are separate entry points that keep
 * no state, so the caller picks one by what it has read: a lone key, the letter after an Esc, or
 * the whole text after an Esc. An empty result means there is no key to act on.
 */
#include "setup/screen/key_decoder.h"

#include <curses.h>

#include <string_view>

#include "setup/screen/cp437.h"
#include "setup/screen/key_codes.h"

namespace {

struct FunctionKeyCode {
    int curses;
    uint16_t code;
};

// F11 and F12 stand here because their codes, 0x8500 and 0x8600, don't continue the run from F1 to
// F10.
constexpr FunctionKeyCode kFunctionKeys[] = {
    {KEY_UP, key::up},        {KEY_DOWN, key::down},      {KEY_LEFT, key::left},   {KEY_RIGHT, key::right},
    {KEY_PPAGE, key::pageUp}, {KEY_NPAGE, key::pageDown}, {KEY_HOME, key::home},   {KEY_END, key::end},
    {KEY_FIND, key::home},    {KEY_SELECT, key::end},     {KEY_LL, key::end},      {KEY_IC, key::ins},
    {KEY_DC, key::del},       {KEY_BTAB, key::shiftTab},  {KEY_ENTER, key::enter}, {KEY_BACKSPACE, key::backspace},
    {KEY_A1, key::home},      {KEY_A3, key::pageUp},      {KEY_C1, key::end},      {KEY_C3, key::pageDown},
    {KEY_F(11), key::f11},    {KEY_F(12), key::f12},
};

// Scan codes of the letter keys A..Z on the PC keyboard.
constexpr std::string_view kLetterRows =
    "QWERTYUIOP"
    "ASDFGHJKL"
    "ZXCVBNM";
// Scan codes of Q, A and Z. Codes rise by one along each row, so a letter's place in its row is
// enough.
constexpr uint8_t kRowStart[] = {0x10, 0x1E, 0x2C};

}  // namespace

std::optional<uint16_t> altLetterCode(uint32_t character) {
    if (character >= 'a' && character <= 'z') character -= 'a' - 'A';
    if (character < 'A' || character > 'Z') return std::nullopt;
    size_t index = kLetterRows.find(static_cast<char>(character));
    // The rows hold 10, 9 and 7 letters. B is at index 23, so row 2, place 4: 0x2C + 4 = 0x30,
    // giving 0x3000.
    size_t row = index < 10 ? 0 : index < 19 ? 1 : 2;
    size_t rowBegin = row == 0 ? 0 : row == 1 ? 10 : 19;
    return static_cast<uint16_t>((kRowStart[row] + (index - rowBegin)) << 8);
}

std::optional<uint16_t> decodeKey(const RawKey& raw, const ModifiedKeyCodes& modified) {
    if (raw.functionKey) {
        int code = static_cast<int>(raw.value);
        // Both ranges run without gaps: F3 is two past F1, so 0x3B00 + 0x200 = 0x3D00.
        if (code >= KEY_F(1) && code <= KEY_F(10)) return static_cast<uint16_t>(key::f1 + ((code - KEY_F(1)) << 8));
        for (const auto& entry : kFunctionKeys)
            if (entry.curses == code) return entry.code;
        const std::pair<int, uint16_t> modifiedKeys[] = {
            {modified.ctrlLeft, key::ctrlLeft},     {modified.ctrlRight, key::ctrlRight},
            {modified.ctrlEnd, key::ctrlEnd},       {modified.ctrlHome, key::ctrlHome},
            {modified.ctrlPageUp, key::ctrlPageUp}, {modified.ctrlPageDown, key::ctrlPageDown},
        };
        // A zero field means the terminal has no such key, so it must not match a code.
        for (const auto& [cursesCode, keyCode] : modifiedKeys)
            if (cursesCode != 0 && cursesCode == code) return keyCode;
        return std::nullopt;
    }
    uint32_t c = raw.value;
    if (c == 127) return key::backspace;  // what most terminals send for Backspace
    if (c == 10) return key::enter;
    if (c == 3 || c == 0) return std::nullopt;  // Ctrl+C does nothing; code 0 is never returned
    if (c < 0x80) return static_cast<uint16_t>(c);
    // The byte stays below 0x100, so isExtended is false for it, unlike for key::uncoded.
    if (auto byte = unicodeToCp437(c)) return *byte;
    return key::uncoded;
}

std::optional<uint16_t> decodeEscapeSequence(std::string_view body) {
    if (body.size() < 2 || (body[0] != '[' && body[0] != 'O')) return std::nullopt;
    const char final = body.back();
    // What lies between the introducer and the final byte: "[1;5C" gives "1;5", "[C" gives an
    // empty text.
    std::string_view parameters = body.substr(1, body.size() - 2);
    if (final == '~') {
        // VT220 editing keys: the number before any ";modifier".
        std::string_view number = parameters.substr(0, parameters.find(';'));
        constexpr std::pair<std::string_view, uint16_t> kTilde[] = {
            {"1", key::home},   {"2", key::ins},      {"3", key::del},  {"4", key::end},
            {"5", key::pageUp}, {"6", key::pageDown}, {"7", key::home}, {"8", key::end},
        };
        for (const auto& [text, code] : kTilde)
            if (number == text) return code;
        return std::nullopt;
    }
    // xterm cursor keys, CSI or SS3, plain or with a modifier other than Ctrl.
    if (!parameters.empty() && parameters != "1" && parameters.substr(0, 2) != "1;") return std::nullopt;
    // Modifier 5 is Ctrl. Others are ignored, so "[1;2C" is a plain right.
    const bool ctrl = parameters == "1;5";
    switch (final) {
        // Ctrl+Up and Ctrl+Down have no key code, so they are dropped.
        case 'A': return ctrl ? std::nullopt : std::optional<uint16_t>(key::up);
        case 'B': return ctrl ? std::nullopt : std::optional<uint16_t>(key::down);
        case 'C': return ctrl ? key::ctrlRight : key::right;
        case 'D': return ctrl ? key::ctrlLeft : key::left;
        case 'H': return ctrl ? key::ctrlHome : key::home;
        case 'F': return ctrl ? key::ctrlEnd : key::end;
        default: return std::nullopt;
    }
}
