#pragma once
// What an area tag may hold: it stands in tolvo.ar, tolvo.bde and other programs' area files.
#include <cstddef>
#include <string_view>

inline constexpr size_t kMaxAreaTagLength = 50;

// 1-50 bytes of 0x21-0x7E: a tag that can stand in tolvo.ar and in other programs' area files.
[[nodiscard]] bool isValidAreaTag(std::string_view tag);
