#pragma once
// What every AutoExport output reads: the configuration, the areas of tolvo.ar in record order, and where the
// failures go; and the facts about an area that several formats share.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_record.h"
#include "config/records/area_record.h"

// AutoExport handles at most this many areas; a larger tolvo.ar is refused with a message.
inline constexpr size_t kMaxExportAreas = 8000;
inline constexpr unsigned kHudsonBoards = 200;

[[nodiscard]] bool isActiveArea(const AreaRecord& area);

struct ExportInput {
    ExportInput(const ConfigRecord& config, std::string system) : cfg(config), systemDir(std::move(system)) {}

    const ConfigRecord& cfg;
    std::string systemDir;
    unsigned maxExports = 0;
    std::vector<std::vector<uint8_t>> records;  // whole area records, in file order
    std::vector<bool> refused;                  // a tag or base path that would break another program's file
    std::vector<std::string>* problems = nullptr;
    int64_t now = 0;

    size_t areaCount() const { return records.size(); }
    const AreaRecord& area(size_t n) const { return *reinterpret_cast<const AreaRecord*>(records[n].data()); }
    std::span<const ExportEntry> exports(size_t n) const;
    void problem(std::string text) const { problems->push_back(std::move(text)); }
    // Active, and neither its tag nor its base path refused.
    [[nodiscard]] bool listed(size_t n) const { return !refused[n] && isActiveArea(area(n)); }
};

[[nodiscard]] bool isLocalArea(const AreaRecord& area);
[[nodiscard]] bool hasJamBase(const AreaRecord& area);
// A Hudson board 1-200 and no JAM base.
[[nodiscard]] bool isHudsonArea(const AreaRecord& area);
// "A" + the lowest set group bit, none when no group is set.
char lowestGroupLetter(uint32_t groupMask, char none);
char highestGroupLetter(uint32_t groupMask, char none);

// The AKAs (0-31) whose netmail board is set and not used by a lower AKA.
std::vector<int> uniqueNetmailBoards(const ConfigRecord& cfg);
// The address of an AKA index, 0:0/0 for one out of range.
FtnAddress akaAddress(const ConfigRecord& cfg, unsigned index);

// Where a file of an output goes: the setting's directory (relative ones below the system directory) and the
// name; empty when the setting is not set.
std::string outputPath(const ExportInput& in, const char (&directory)[48], std::string_view name);
// A file setting (not a directory), relative ones below the system directory; empty when not set.
std::string outputFile(const ExportInput& in, const char (&file)[48]);
// The file replaced whole (a temporary renamed over it); a failure is reported as "<message> (<path>: <reason>)".
[[nodiscard]] bool writeOutput(const ExportInput& in, const std::string& path, std::string_view bytes,
                               std::string_view message);

// The areas in the folder order: record order, or by comment (else tag) without case when "Use comment" is set
// under "Folder.FD/IM path", a later record first among equal keys.
std::vector<size_t> folderOrder(const ExportInput& in);

// A record struct's bytes appended to a file image.
template <typename Record>
void appendRecord(std::string& image, const Record& record) {
    image.append(reinterpret_cast<const char*>(&record), sizeof record);
}
// Text into a fixed field: cut to fit, the rest zero; returns the length stored.
size_t putField(char* field, size_t width, std::string_view text);
