#pragma once
// Which uplink offers an area a node asked for: by its areas file (text, or a BCL list), or unconditionally.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct ConfigRecord;
struct NodeRecord;

inline constexpr size_t kUplinkDescriptionChars = 50;

// UplinkEntry::areasFileType
inline constexpr uint8_t kAreasFileRandom = 0;
inline constexpr uint8_t kAreasFileTagLines = 1;
inline constexpr uint8_t kAreasFileBcl = 2;

struct UplinkMatch {
    int index = -1;           // into ConfigRecord::uplinks; -1 when no uplink offers the area
    std::string description;  // from a type-1 areas file, else empty
};

// The first uplink in table order that offers tag to node, other than node itself.
UplinkMatch findUplinkForArea(const ConfigRecord& cfg, const std::string& systemDir, std::string_view tag,
                              const NodeRecord& node);

// Searches an areas text file for tag as a whole word (any case); with startOfLine it must begin a line, and the
// description behind it is returned. Nothing when the tag is not there.
enum class TagPlacement { anyWord, lineStart };
[[nodiscard]] bool findTagInAreasText(std::string_view text, std::string_view tag, TagPlacement placement,
                                      std::string* description);
