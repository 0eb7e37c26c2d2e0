#include "setup/text_config/text_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "common/run/exit_codes.h"
#include "common/text/field_text.h"
#include "config/config_set_change.h"
#include "config/directory_setting.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/program_lock.h"
#include "setup/text_config/config_set_files.h"
#include "setup/text_config/text_dump.h"
#include "setup/text_config/text_load.h"

namespace {

void printError(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

// Prints each message on its own line and then the count: two messages end in "2 errors; nothing
// was written." That sentence holds only while callers use this ahead of writeConfigSet.
int refuse(const std::vector<std::string>& errors) {
    for (const std::string& message : errors) printError(message);
    printError(std::to_string(errors.size()) + (errors.size() == 1 ? " error" : " errors") + "; nothing was written.");
    return kExitConfigError;
}

uint32_t nowUnix() { return static_cast<uint32_t>(std::time(nullptr)); }

}  // namespace

// Where the other programs take their lock for this configuration: tolvo.loc in its message base
// directory. Empty when that directory does not exist: no lock, as for them.
namespace {

std::string lockPathOf(const ConfigRecord& config) {
    const std::string baseDir = directorySetting(fieldText(config.messageBasePath));
    if (baseDir.empty() || !directoryExists(withoutTerminator(baseDir))) return {};
    return absolutePath(joinPath(baseDir, "tolvo.loc"));
}

bool takeLock(const std::string& lockPath, unsigned timeOut, ProgramLock& lock) {
    lock = acquireProgramLock(lockPath, timeOut, [] {
        std::puts("Waiting for another copy of Tolvo, Tolkit or Tolconf to finish...");
        std::fflush(stdout);
    });
    switch (lock.status) {
        case ProgramLockStatus::Held:
        case ProgramLockStatus::NoDirectory: return true;
        case ProgramLockStatus::TimedOut:
        case ProgramLockStatus::Busy:
            printError("Another copy of Tolvo, Tolkit or Tolconf did not finish in time. Nothing was written.");
            return false;
        case ProgramLockStatus::Stopped:
            printError("Stopped while waiting for " + lockPath + ". Nothing was written.");
            return false;
        case ProgramLockStatus::Failed:
            printError("Can't open the program lock " + lockPath + ": " + std::strerror(lock.error));
            return false;
    }
    return false;
}

}  // namespace

// The locks of each configuration given (the one in force and the one to be loaded): while the files
// change, a program that read either of them waits. Taken in path order, so two loads never wait for
// each other.
bool takeLocks(std::vector<const ConfigRecord*> configs, std::vector<ProgramLock>& locks) {
    std::vector<std::pair<std::string, unsigned>> paths;
    for (const ConfigRecord* config : configs)
        if (std::string path = config ? lockPathOf(*config) : std::string(); !path.empty())
            paths.emplace_back(std::move(path), config->activeTimeOut);
    std::sort(paths.begin(), paths.end());
    paths.erase(
        std::unique(paths.begin(), paths.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        paths.end());
    locks.resize(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!takeLock(paths[i].first, paths[i].second, locks[i])) return false;
    return true;
}

bool takeLocksInForce(const std::string& systemDir, const ConfigRecord* toWrite, std::vector<ProgramLock>& locks) {
    // A load that moved the message base directory while we waited moved the lock too: the one we got then no
    // longer keeps out a program working under the new one.
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        const ConfigSetRead before = readConfigSet(systemDir);
        if (!takeLocks({before.config ? &*before.config : nullptr, toWrite}, locks)) return false;
        const ConfigSetRead now = readConfigSet(systemDir);
        const std::string inForce = now.config ? lockPathOf(*now.config) : std::string();
        if (inForce == (before.config ? lockPathOf(*before.config) : std::string()) ||
            (toWrite && inForce == lockPathOf(*toWrite)))
            return true;
        locks.clear();
    }
    printError("The configuration files kept changing while waiting for the lock. Nothing was written.");
    return false;
}

// Completes or undoes a change of the configuration files that a stopped program left. With the locks.
bool settleLeftChange(const std::string& systemDir) {
    const ConfigSetRecoveryResult recovery = recoverConfigSetChange(systemDir);
    if (recovery.status == ConfigSetRecovery::nothing) return true;
    printError(recovery.message);
    return recovery.status != ConfigSetRecovery::failed;
}

int dumpCommand(const std::string& systemDir, const std::optional<std::string>& file, SecretsInDump secrets) {
    // A dump reads without the lock, unless a stopped change of the files is to be settled first.
    ConfigSetRead read = readConfigSet(systemDir);
    if (configSetChangeLeft(systemDir)) {
        std::vector<ProgramLock> locks;
        if (!takeLocksInForce(systemDir, nullptr, locks) || !settleLeftChange(systemDir)) return kExitFileError;
        read = readConfigSet(systemDir);
    }
    if (!read.set) {
        printError(read.error);
        return kExitConfigError;
    }
    const DumpResult dump = dumpConfigText(*read.set, secrets);
    if (!dump.error.empty()) {
        printError(dump.error);
        return kExitConfigError;
    }
    if (!file) {
        const bool written =
            std::fwrite(dump.text.data(), 1, dump.text.size(), stdout) == dump.text.size() && std::fflush(stdout) == 0;
        return written ? kExitOk : kExitFileError;
    }
    if (const Status written = replaceFileAtomic(*file, dump.text, kSecretFileMode); !written) {
        printError("Can't write " + *file + ": " + written.reason());
        return kExitFileError;
    }
    return kExitOk;
}

int loadCommand(const std::string& systemDir, const std::string& file, LoadMode mode) {
    // The size is judged before anything is read, so a huge file costs nothing.
    const int64_t size = fileSize(file);
    if (size < 0 || !isRegularFile(file)) {
        printError("Can't read " + file + ": " + (size < 0 ? std::strerror(errno) : "not a plain file"));
        return kExitConfigError;
    }
    if (std::string tooLarge = textSizeError(file, static_cast<uint64_t>(size)); !tooLarge.empty())
        return refuse({tooLarge});
    std::string text(static_cast<std::size_t>(size), '\0');
    File in;
    if (!in.open(file, kOpenRead) || in.read(text.data(), text.size()) != size) {
        printError("Can't read " + file + ": " + in.errorText());
        return kExitConfigError;
    }

    ConfigSetRead stored = readConfigSet(systemDir);
    TextLoadResult loaded = loadConfigText(text, file, stored.set ? &*stored.set : nullptr, nowUnix());
    if (!loaded.set) return refuse(loaded.errors);
    const auto summary = [&] {
        return std::to_string(loaded.set->areas.records.size()) + " areas, " +
               std::to_string(loaded.set->nodes.records.size()) + " nodes";
    };
    if (mode == LoadMode::checkOnly) {
        std::printf("%s: the configuration is valid (%s).\n", file.c_str(), summary().c_str());
        return kExitOk;
    }

    std::vector<ProgramLock> locks;
    if (!takeLocksInForce(systemDir, &loaded.set->config, locks)) return kExitConfigError;
    if (!settleLeftChange(systemDir)) return kExitFileError;
    // What is kept from the files (passwords left out, the run-time counters) is taken as they are now,
    // under the lock: a run that ended while we waited has written its serial back.
    stored = readConfigSet(systemDir);
    loaded = loadConfigText(text, file, stored.set ? &*stored.set : nullptr, nowUnix());
    if (!loaded.set) return refuse(loaded.errors);
    const std::string failure = writeConfigSet(systemDir, *loaded.set, nowUnix());
    if (!failure.empty()) {
        printError(failure);
        return kExitFileError;
    }
    std::printf("Configuration loaded from %s (%s).\n", file.c_str(), summary().c_str());
    return kExitOk;
}
