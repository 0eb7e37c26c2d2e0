#pragma once
// How one stored field appears in the text configuration: its key, how its bytes are read and
// written, and the limits the setup program's field editor puts on it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "setup/settings/choice_lists.h"

enum class FieldKind {
    flag,           // bits `mask` of a little-endian integer of `width` bytes: true/false
    invertedFlag,   // the same, stored negated
    number,         // unsigned integer, minValue-maxValue (0 too when zeroAllowed)
    signedNumber,   // s16, minValue-maxValue
    text,           // char[width], at most maxValue characters (textRules)
    directory,      // char[width] holding a path that ends in '/', at most maxValue characters
    choice,         // unsigned integer of `width` bytes, shown by its name in `choices`
    time,           // u32 seconds since 1970 as a date-time; 0 (never) is left out
    address,        // FtnAddress; zone 0 (none) is left out
    akaAddress,     // AkaEntry: address and fakenet; zone 0 is left out
    akaRef,         // an AKA index (+ mask as offset: useAka counts from 1, 0 = "auto")
    akaSet,         // u32, bit a = AKA a
    groupLetter,    // u32 with exactly one of the bits A-Z; 0 is left out
    groupSet,       // u32, bits A-Z, shown as letters
    securityFlags,  // u8[4], flags A1-D8
    numberSet,      // u8, bit k = number k + 1 (1-8)
    marker,         // u8 that is `mask` (true) or 0 (false)
};

// textRules bits. Texts are stored as written, except where the programs depend on the editor's
// upper case: the tosser upper-cases a received packet password and compares it with the stored one.
inline constexpr unsigned kTextNoBlanks = 0x01;
inline constexpr unsigned kTextExistingFile = 0x02;  // a file that must exist when set
inline constexpr unsigned kTextBareName = 0x04;      // a file name in the system directory, no path
inline constexpr unsigned kTextUpperCase = 0x08;     // stored in upper case, as the editor types it
// Words people read (names, descriptions, origins): stored in code page 437 like the bases and
// packets, UTF-8 in the text form. Paths, tags and commands stay the bytes they are.
inline constexpr unsigned kTextCodePage = 0x10;

struct StoredField {
    std::string_view key;
    FieldKind kind;
    std::size_t offset;  // within the record (or entry) the table is applied to
    std::size_t width;   // bytes
    uint32_t mask = 0;   // flag bits; akaRef: value of AKA 0; marker: the value meaning true
    uint32_t minValue = 0;
    uint32_t maxValue = 0;  // numbers: highest value; texts: characters
    bool zeroAllowed = false;
    std::span<const Choice> choices = {};
    unsigned textRules = 0;
    bool secret = false;          // a password: left out by --no-secrets, kept from the stored one when missing
    std::string_view group = {};  // sub-table of the entry ("bbs"), empty = the entry itself
    bool omitWhenZero = false;    // dumped only when its bytes are not all zero
    // What the setup program's editor shows of it: the item's label and its help line (also the
    // key's meaning in the manual). Empty for a field no menu edits.
    std::string_view label = {};
    std::string_view help = {};
};
