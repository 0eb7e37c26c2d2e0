#pragma once
#include <cstdint>
#include <span>
#include <string_view>

// Reflected IEEE 802.3 CRC-32 (polynomial 0xEDB88320) as the stored keys use it: start
// value 0xFFFFFFFF and no final inversion.
inline constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;

// Feeds bytes unchanged into a running register.
uint32_t crc32Update(uint32_t crc, std::span<const uint8_t> bytes);
uint32_t crc32Update(uint32_t crc, std::string_view bytes);
uint32_t crc32UpdateByte(uint32_t crc, uint8_t byte);

// Keys over upper-case folded text; the text ends at its first NUL.
uint32_t crc32Upper(std::string_view text);
// All bytes of the buffer, NULs included.
uint32_t crc32UpperLen(std::string_view bytes);
// Digits and blanks are skipped.
uint32_t crc32UpperNoDigits(std::string_view text);
// Up to the stop character, a CR or the end.
uint32_t crc32UpperUntil(std::string_view text, char stop);
// Keys over lower-case folded text; the text ends at its first NUL.
uint32_t crc32Lower(std::string_view text);
