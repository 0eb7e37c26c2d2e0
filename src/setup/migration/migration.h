#pragma once
// What another tosser's configuration says in our terms: the addresses, the links and the areas with their
// links, and every line that has no counterpart here, for the report.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/address/ftn_address.h"
#include "config/records/area_record.h"
#include "setup/text_config/config_set.h"

struct MigratedLink {
    FtnAddress address;
    std::string packetPwd;
    std::string areaMgrPwd;
    std::string sysopName;
    uint8_t archiver = 0xFF;  // none: loose packets
    uint16_t options = 0;     // node options beyond Active
    uint8_t outStatus = 0;
};

struct MigratedArea {
    std::string tag;
    std::string jamBase;  // empty: pass-through
    bool local = false;
    std::vector<ExportEntry> exports;
    std::string comment;
    int aka = -1;  // index into the migrated addresses; -1: the main address
    uint32_t groupMask = 1;
    uint16_t maxMsgs = 0;
    uint16_t daysOld = 0;
};

struct Migration {
    std::vector<FtnAddress> akas;  // the first is the main address
    std::string sysopName;
    std::string inbound;
    std::string outbound;
    std::vector<MigratedLink> links;
    std::vector<MigratedArea> areas;
    std::vector<std::string> notTaken;  // "<file>:<line>: <text>: <why>"
    std::string failure;                // a source that could not be read: nothing is written

    // The link of that address, made when new.
    MigratedLink& link(const FtnAddress& address);
    void skip(std::string_view where, std::string_view text, std::string_view why);
};

// Bounds on what one migration reads.
inline constexpr size_t kMigrationFileLimit = 4u << 20;
inline constexpr size_t kMigrationFileCount = 64;  // the file and its includes
inline constexpr int kMigrationIncludeDepth = 8;

struct MigrationCounts {
    size_t areas = 0;
    size_t nodes = 0;
};
// Into the set: the addresses (replacing the list), the SysOp name, inbound and outbound; nodes and areas added,
// or replacing those of the same address or tag. What does not fit is added to notTaken.
MigrationCounts applyMigration(ConfigSet& set, Migration& migration);

// The report file's text.
std::string migrationReport(const Migration& migration, std::string_view source, const MigrationCounts& counts);

// The words of a line: blanks and tabs separate them, double quotes hold blanks (and are dropped).
std::vector<std::string> configWords(std::string_view line);
// An archiver number by its name ("ZIP", "arj"), none when we have no such archiver.
[[nodiscard]] std::optional<uint8_t> archiverByName(std::string_view name);
