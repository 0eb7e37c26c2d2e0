#pragma once
// The archiver inside the program, chosen per archiver slot by a reserved command text:
// "built-in", optionally followed by the most megabytes one bundle may unpack to ("built-in 64").
// No program of that name is ever started.
#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr std::string_view kBuiltInCommand = "built-in";

// Unpacking stops at these unless the command text says otherwise.
inline constexpr uint64_t kBuiltInDefaultMaxMb = 256;
inline constexpr uint32_t kBuiltInMaxMembers = 4096;
inline constexpr int64_t kBuiltInMaxReadMs = 300 * 1000;  // far beyond what the byte bound takes to inflate

struct BuiltInSetting {
    uint64_t maxUnpackedBytes = kBuiltInDefaultMaxMb << 20;
    int64_t maxReadMs = kBuiltInMaxReadMs;  // reading one bundle stops when it has taken this long
};

// The setting when command is the reserved text (case as typed does not matter), else nothing.
[[nodiscard]] std::optional<BuiltInSetting> builtInSetting(std::string_view command);
