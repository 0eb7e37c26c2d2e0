/*
 * Computes table-driven CRC-32 registers over raw bytes or case-folded text. The raw updates take
 * and return the running register, so data can be fed in pieces; the key functions pick their
 * range of the text and start afresh through crcFolded. Both use the same byte step.
 */
#include "common/text/crc32.h"

#include <array>

#include "common/text/ascii_case.h"

namespace {
constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // One shift per bit; a 1 shifted out mixes in the polynomial. 128 reaches 1 after seven
        // shifts, so its entry is 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();

// Without a NUL, find gives npos and substr returns the whole text.
std::string_view untilNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// keep sees the character before folding.
template <class Keep>
uint32_t crcFolded(std::string_view text, char (*fold)(char), Keep keep) {
    uint32_t crc = kCrc32Start;
    for (char c : text)
        if (keep(c)) crc = crc32UpdateByte(crc, static_cast<uint8_t>(fold(c)));
    return crc;
}

bool keepAll(char) { return true; }
char upper(char c) { return toUpperAscii(c); }
char lower(char c) { return toLowerAscii(c); }
}  // namespace

uint32_t crc32UpdateByte(uint32_t crc, uint8_t byte) { return kTable[(crc ^ byte) & 0xFF] ^ (crc >> 8); }

uint32_t crc32Update(uint32_t crc, std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) crc = crc32UpdateByte(crc, b);
    return crc;
}

uint32_t crc32Update(uint32_t crc, std::string_view bytes) {
    return crc32Update(crc, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

uint32_t crc32Upper(std::string_view text) { return crcFolded(untilNul(text), upper, keepAll); }

uint32_t crc32UpperLen(std::string_view bytes) { return crcFolded(bytes, upper, keepAll); }

// "Area 12" and "AREA" therefore get the same key.
uint32_t crc32UpperNoDigits(std::string_view text) {
    return crcFolded(untilNul(text), upper, [](char c) { return !isDigitAscii(c) && c != ' '; });
}

// stop is compared unfolded, so a letter matches only in its own case.
uint32_t crc32UpperUntil(std::string_view text, char stop) {
    text = untilNul(text);
    size_t end = 0;
    while (end < text.size() && text[end] != stop && text[end] != '\r') ++end;
    return crcFolded(text.substr(0, end), upper, keepAll);
}

uint32_t crc32Lower(std::string_view text) { return crcFolded(untilNul(text), lower, keepAll); }
