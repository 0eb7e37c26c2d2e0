/*
 * Imports another tosser's configuration from the command line. The source file is read into a
 * Migration before the stored configuration is touched; the stored set is then loaded, loaded
 * again under the program locks, merged by applyMigration and written back. The report is written
 * last, because it needs the counts of the merge and the lines that the merge added to notTaken.
 * The menu import uses the same report writer.
 */
#include "setup/migration/migration_command.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/run/exit_codes.h"
#include "config/config_defaults.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "setup/migration/migration_sources.h"
#include "setup/text_config/config_set_files.h"
#include "setup/text_config/text_commands.h"

namespace {

uint32_t nowUnix() { return static_cast<uint32_t>(std::time(nullptr)); }

void printError(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// The stored set; a system without tolvo.cfg starts from a new configuration. None (said) when the files cannot be
// used.
std::optional<ConfigSet> storedSet(const std::string& systemDir) {
    ConfigSetRead stored = readConfigSet(systemDir);
    if (stored.set) return std::move(stored.set);
    // Only a missing configuration file leads to a new set; with another read error a new set
    // would replace settings that are still on disk.
    if (!stored.configMissing) {
        printError(stored.error);
        return std::nullopt;
    }
    ConfigSet set;
    set.config = newConfigRecord(nowUnix(), ArchiverCommands::defaults);
    return set;
}

}  // namespace

int migrationCommand(const std::string& systemDir, const std::string& file, MigrationSource source) {
    Migration migration = source == MigrationSource::crashmail ? readCrashmailPrefs(file) : readFidoconfig(file);
    if (!migration.failure.empty()) {
        printError(migration.failure + ". Nothing was written.");
        return kExitConfigError;
    }
    std::optional<ConfigSet> set = storedSet(systemDir);
    if (!set) return kExitConfigError;
    // Declared at function level, so the locks outlive the second read, the write and the report.
    std::vector<ProgramLock> locks;
    if (!takeLocksInForce(systemDir, nullptr, locks)) return kExitConfigError;
    if (!settleLeftChange(systemDir)) return kExitFileError;
    set = storedSet(systemDir);  // as it is under the lock
    if (!set) return kExitConfigError;

    const MigrationCounts counts = applyMigration(*set, migration);
    // Zone 0 means no address. Tested after the merge, so an address from either the source or the
    // stored configuration is enough.
    if (set->config.akaList[0].address.zone == 0) {
        printError(file + " gives no address and the configuration has none. Nothing was written.");
        return kExitConfigError;
    }
    if (const std::string failure = writeConfigSet(systemDir, *set, nowUnix()); !failure.empty()) {
        printError(failure);
        return kExitFileError;
    }
    // The configuration is already stored here, so a failed report does not change the exit code;
    // its error text is printed where the path would stand.
    const std::string report = writeMigrationReport(systemDir, migration, file, counts);
    std::printf("Imported from %s: %zu areas, %zu nodes; %zu lines not taken, listed in %s\n", file.c_str(),
                counts.areas, counts.nodes, migration.notTaken.size(), report.c_str());
    return kExitOk;
}

std::string writeMigrationReport(const std::string& systemDir, const Migration& migration, const std::string& source,
                                 const MigrationCounts& counts) {
    const std::string path = absolutePath(joinPath(systemDir, kMigrationReportName));
    // The temporary of a report whose import was killed while writing it.
    const std::string temporary = std::string(kMigrationReportName) + ".tmp";
    (void)deleteMatching(systemDir, [&](std::string_view name) { return name.starts_with(temporary); });
    // Path and error text come back in the same string, which the callers show as it is.
    if (const Status written = replaceFileAtomic(path, migrationReport(migration, source, counts)); !written)
        return "Can't write " + path + ": " + std::strerror(written.errorNumber());
    return path;
}
