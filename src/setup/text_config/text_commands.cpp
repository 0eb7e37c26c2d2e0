/*
 * Runs the two commands that turn a configuration into text and back, and maps each outcome to an
 * exit code. A dump is built completely in memory before it is printed or replaces the target
 * file. A load passes a size check, the read, the full validation and, unless it only checks, the
 * program lock; each step returns early, so the configuration files are written by the last step
 * alone. Errors go to stderr, which keeps them out of a dump sent to stdout.
 */
#include "setup/text_config/text_commands.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "common/run/exit_codes.h"
#include "common/text/field_text.h"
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

// The lock the other programs take: tolvo.loc in the message base directory of the configuration
// in force (the new one when there is none yet). No directory, no lock, as for them.
bool takeLock(const ConfigRecord& config, ProgramLock& lock) {
    // Success without a lock: the lock object stays as the caller made it, so a first load can go
    // ahead before the directory exists.
    const std::string baseDir = directorySetting(fieldText(config.messageBasePath));
    if (baseDir.empty() || !directoryExists(withoutTerminator(baseDir))) return true;
    const std::string lockPath = joinPath(baseDir, "tolvo.loc");
    // The result goes into the caller's object, so the lock outlives this function. The notice is
    // flushed at once because buffered output would leave the wait unexplained.
    lock = acquireProgramLock(lockPath, config.activeTimeOut, [] {
        std::puts("Waiting for another copy of Tolvo, Tolkit or Tolconf to finish...");
        std::fflush(stdout);
    });
    // NoDirectory gets the same answer as the check above, which covers a directory that
    // disappears between the two calls.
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

int dumpCommand(const std::string& systemDir, const std::optional<std::string>& file, SecretsInDump secrets) {
    const ConfigSetRead read = readConfigSet(systemDir);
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
        // The flush is part of the test: fwrite may only fill the buffer, and a full disk can
        // first show up when it is emptied.
        const bool written =
            std::fwrite(dump.text.data(), 1, dump.text.size(), stdout) == dump.text.size() && std::fflush(stdout) == 0;
        return written ? kExitOk : kExitFileError;
    }
    int error = 0;
    // The restrictive mode is used for each dump to a file, also for one made without secrets.
    if (!replaceFileAtomic(*file, dump.text, kSecretFileMode, &error)) {
        printError("Can't write " + *file + ": " + std::strerror(error));
        return kExitFileError;
    }
    return kExitOk;
}

int loadCommand(const std::string& systemDir, const std::string& file, LoadMode mode) {
    // The size is judged before anything is read, so a huge file costs nothing.
    const int64_t size = fileSize(file);
    // With a negative size isRegularFile is not called, so no second file call comes between
    // fileSize and the use of errno.
    if (size < 0 || !isRegularFile(file)) {
        printError("Can't read " + file + ": " + (size < 0 ? std::strerror(errno) : "not a plain file"));
        return kExitConfigError;
    }
    if (std::string tooLarge = textSizeError(file, static_cast<uint64_t>(size)); !tooLarge.empty())
        return refuse({tooLarge});
    std::string text(static_cast<std::size_t>(size), '\0');
    File in;
    // A short read counts as a failure too, for instance when the file shrank after its size was
    // taken.
    if (!in.open(file, kOpenRead) || in.read(text.data(), text.size()) != size) {
        printError("Can't read " + file + ": " + in.errorText());
        return kExitConfigError;
    }

    // A stored configuration that can't be read is no error here: the loader then gets a null
    // pointer and works from the text alone.
    const ConfigSetRead stored = readConfigSet(systemDir);
    const TextLoadResult loaded = loadConfigText(text, file, stored.set ? &*stored.set : nullptr, nowUnix());
    if (!loaded.set) return refuse(loaded.errors);
    const ConfigSet& set = *loaded.set;
    const std::string summary =
        std::to_string(set.areas.records.size()) + " areas, " + std::to_string(set.nodes.records.size()) + " nodes";
    // Checking ends before the lock is taken, so it neither waits for a running program nor holds
    // one up.
    if (mode == LoadMode::checkOnly) {
        std::printf("%s: the configuration is valid (%s).\n", file.c_str(), summary.c_str());
        return kExitOk;
    }

    ProgramLock lock;
    // The lock is a local of this function and so stays in place until writeConfigSet has
    // returned. The time for the write is taken again, after any wait.
    if (!takeLock(stored.set ? stored.set->config : set.config, lock)) return kExitConfigError;
    const std::string failure = writeConfigSet(systemDir, set, nowUnix());
    if (!failure.empty()) {
        printError(failure);
        return kExitFileError;
    }
    std::printf("Configuration loaded from %s (%s).\n", file.c_str(), summary.c_str());
    return kExitOk;
}
