#pragma once
// The setup program's new configuration record.
#include <cstdint>

#include "config/config_record.h"

// Editor limit of an archiver command line (the field holds 47).
inline constexpr std::size_t kCommandLineMaxChars = 45;

// A fresh record: version 0/94, the creation stamp of nowUnix (seconds since 1970 UTC),
// colour set Winter, "Check PKT dest" and "Dupe detection" on, the first seven log
// categories. ArchiverCommands::defaults adds the default archiver commands (for an empty
// tolvo.cfg; a missing one gets none).
enum class ArchiverCommands { none, defaults };
ConfigRecord newConfigRecord(uint32_t nowUnix, ArchiverCommands commands);
