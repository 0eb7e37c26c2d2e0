#pragma once
// TolconfW64 --import-fidoconfig FILE and --import-crashmail FILE: another tosser's configuration into the
// configuration files of the system directory, with a report of what had no counterpart.
#include <string>

enum class MigrationSource { fidoconfig, crashmail };

inline constexpr const char* kMigrationReportName = "tolvo-import.txt";

// Reads the file, adds its addresses, links and areas to the configuration under the program lock and writes
// the report into the system directory. Returns the exit code.
int migrationCommand(const std::string& systemDir, const std::string& file, MigrationSource source);

struct Migration;
struct MigrationCounts;
// The report into the system directory; its name, or what failed.
std::string writeMigrationReport(const std::string& systemDir, const Migration& migration, const std::string& source,
                                 const MigrationCounts& counts);
