#pragma once
// The files the setup program reads at start and writes at the end: tolvo.cfg, its 1.02
// copy, tolvo.ard and tolvo.bde. Whole files are replaced through a synced temporary, so a
// failed write leaves the old file as it was.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/config_record.h"
#include "config/config_setup_load.h"
#include "config/records/area_defaults.h"
#include "config/records/area_record.h"

enum class ConfigFileState { read, missing, unreadable };

struct ConfigFileLoad {
    ConfigFileState state = ConfigFileState::missing;
    SetupConfigLoad load{};
    int error = 0;  // errno when unreadable
};

std::string configFilePath(const std::string& systemDir);
// Reads tolvo.cfg as the setup program takes it: any length, older layouts upgraded.
ConfigFileLoad loadConfigFile(const std::string& systemDir, uint32_t nowUnix);

// Where the 1.02 copy goes: the directory of aeOldCfgPath (empty when not set).
std::string oldCopyDirectory(const ConfigRecord& cfg, const std::string& systemDir);
// 0 when written, else errno.
[[nodiscard]] int saveOldLayoutCopy(const std::string& directory, const ConfigRecord& cfg);

// tolvo.ar rewritten for "Max exports" (through its synced temporary, the old file whole on
// failure), so the tosser, which refuses smaller records, still opens it. A missing file
// stays missing. 0 when converted or already fitting, else errno.
[[nodiscard]] int fitAreaFileToMaxExports(const std::string& systemDir, unsigned maxExports);
// tolvo.ard with the defaults as its one record; 0 when written, else errno.
[[nodiscard]] int saveAreaDefaults(const std::string& systemDir, const AreaDefaults& defaults, unsigned maxExports,
                                   uint32_t nowUnix);
// The bytes of that file.
std::string areaDefaultsBytes(const AreaDefaults& defaults, unsigned maxExports, uint32_t nowUnix);

// tolvo.cfg and tolvo.ard replaced as one change (a stopped save is completed or undone by the
// next program to start), the replaced files kept as .bak generations. Empty when done, else
// what failed (the file and the reason).
std::string saveConfigAndDefaults(const std::string& systemDir, const ConfigRecord& cfg, const AreaDefaults& defaults,
                                  uint32_t nowUnix);

// The "Users" choice kept in two bits of bbsAttr: 0 Real names only, 1 Handles only, 2 Pick an alias.
int usersChoiceOf(uint8_t bbsAttr);
uint8_t withUsersChoice(uint8_t bbsAttr, int choice);

// tolvo.bde: the number of whole 61-byte entries in its first 3050 bytes.
inline constexpr size_t kNewAreaEntrySize = 61;
inline constexpr size_t kNewAreaReadLimit = 3050;
size_t countNewAreas(const std::string& systemDir);
std::string newAreasPath(const std::string& systemDir);
