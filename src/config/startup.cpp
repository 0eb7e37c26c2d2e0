/*
 * Takes a run from a bare system directory to a loaded, locked and settled configuration, and puts
 * the run's own changes back into tolvo.cfg. startUp fixes the order: the log is set up from the
 * first load, the lock path comes from that same configuration, and serials are reserved only once
 * the configuration is settled under the lock. RunContext carries the shared state: configIdentity
 * ties the loaded bytes to the file on disk, and uplinksAtLoad is the baseline for merging the
 * uplink table. The write-backs touch only the uplink table and the MSGID serial, so other
 * settings saved in the meantime stay as they are on disk.
 */
#include "config/startup.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/run/check_directory.h"
#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "common/run/version_text.h"
#include "common/text/ascii_case.h"
#include "common/text/field_text.h"
#include "common/text/printable_text.h"
#include "config/config_bytes.h"
#include "config/config_normalise.h"
#include "config/config_set_change.h"
#include "config/config_version.h"
#include "config/config_write_back.h"
#include "config/run_context.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/signals.h"

void consoleExit(std::string_view text, int code) {
    // Written by length, since a string_view need not end in a zero byte.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    endRun(code);
}

void enterSystemDirectory(const RunContext& run) {
    if (::chdir(run.systemDir.c_str()) != 0)
        fatalPrintf(kExitResources, "Can't change to the system directory %s (\"%s\")",
                    printableText(run.systemDir).c_str(), std::strerror(errno));
}

// Copies the name out of its fixed-width field, so the settings do not point into the
// configuration. areaMgrLogName is left at its default here and filled in by startUp.
LogSettings logSettingsOf(const ConfigRecord& config) {
    LogSettings log;
    log.logFileName = std::string(fieldText(config.logFileName));
    log.logStyle = config.logStyle;
    log.logMask = config.logMask;
    return log;
}

bool checkRunDirectories(const RunContext& run, std::span<const DirectoryCheck> checks) {
    for (const DirectoryCheck& check : checks) {
        // Only an optional directory may be empty; an empty required one still goes to
        // checkDirectory.
        if (!check.required && fieldText(check.field).empty()) continue;
        if (!checkDirectory(withoutTerminator(run.directory(check.field)), check.label)) return false;
    }
    return true;
}

namespace {

// Also serves as the reload when tolvo.cfg was replaced while the run waited for the lock, so it
// overwrites both the configuration and the uplink baseline.
void loadConfig(RunContext& run) {
    std::array<std::byte, kConfigRecordSize> bytes{};
    std::string failure;
    // Reported on the console because the log is configured from the very record being read here,
    // so at the first load there is none yet.
    if (!readConfigBeforeLock(run, bytes, &failure))
        consoleExit("Can't read: " + printableText(run.configPath) + "\n" + failure + "\n", kExitConfigError);

    // The version is judged on the raw bytes, before they are taken for a ConfigRecord: an older
    // layout would put the fields in other places.
    const ConfigVersionStatus version = tosserConfigVersion(bytes);
    if (version != ConfigVersionStatus::accepted) {
        std::string text = "ERROR: tolvo.cfg is not created by Tolset 0.94 or later.\n";
        if (version == ConfigVersionStatus::refusedOlderLayout)
            text += "Running Tolset will update the config files.\n";
        consoleExit(text, kExitConfigError);
    }
    run.config = *configFromBytes(bytes);
    normaliseConfig(run.config, ConfigProgram::tosser);
    // Taken after normaliseConfig, so that whatever it alters in the uplinks belongs to the
    // baseline and does not later look like a change made by the run.
    std::memcpy(run.uplinksAtLoad.data(), run.config.uplinks, sizeof run.config.uplinks);
}

void checkDirectories(const RunContext& run) {
    const ConfigRecord& cfg = run.config;
    // Asked before the directories themselves are looked at, so that a setting left blank gets its
    // own message instead of a failed check on an empty path.
    if (fieldText(cfg.netmailPath).empty() || fieldText(cfg.messageBasePath).empty() ||
        fieldText(cfg.inboundPath).empty() || fieldText(cfg.outboundPath).empty())
        fatalExit(kExitConfigError, "Not all required subdirectories are defined in Tolset!");

    const DirectoryCheck checks[] = {
        {cfg.netmailPath, "netmail", true},         {cfg.messageBasePath, "message base", true},
        {cfg.inboundPath, "inbound", true},         {cfg.outboundPath, "outbound", true},
        {cfg.persMailPath, "personal mail", false}, {cfg.sentEchoPath, "sent echomail", false},
        {cfg.aeAreasGldPath, "AREAS.GLD", false},
    };
    if (!checkRunDirectories(run, checks))
        fatalExit(kExitConfigError, "Please enter the required subdirectories first!");
}

void upperCaseField(char* text, size_t width) {
    // Stops at the first zero byte or at the field's width, so a field filled to its last byte
    // without a terminator is not overrun.
    for (size_t i = 0; i < width && text[i]; ++i) text[i] = toUpperAscii(text[i]);
}

// tolvo.loc in the message base directory; empty when that does not exist (no lock: the checks report it).
std::string programLockPath(const RunContext& run) {
    const std::string baseDir = run.directory(run.config.messageBasePath);
    if (baseDir.empty() || !directoryExists(withoutTerminator(baseDir))) return {};
    // Made absolute so that the result names one place whatever the setting looks like;
    // lockAndSettleConfig compares two of these as strings to see whether the lock moved.
    return absolutePath(joinPath(baseDir, "tolvo.loc"));
}

}  // namespace

bool readConfigBeforeLock(RunContext& run, std::span<std::byte, kConfigRecordSize> bytes, std::string* failure) {
    // configPath is the file the write-backs go to, while path below is the file read now. They
    // differ while a marked change is still being put in place.
    run.configPath = resolveExisting(run.systemDir, "tolvo.cfg");
    const std::string path = configPathBeforeLock(run.systemDir);
    // The identity is taken before the file is opened. If the file is replaced in between, the
    // older identity is kept, the comparison under the lock finds a difference and the
    // configuration is loaded again; the other order would miss that replacement.
    run.configIdentity = fileIdentity(path);
    File file;
    if (file.open(path, kOpenRead) && file.readFully(bytes.data(), bytes.size()) && file.close()) return true;
    // An error code of 0 after a failed read means that the file ended before kConfigRecordSize
    // bytes were there.
    if (failure)
        *failure = file.error() != 0 ? fileFailureDetail(path, file.error())
                                     : fileFailureDetail(path, "shorter than a configuration");
    return false;
}

void lockAndSettleConfig(RunContext& run, const std::function<void()>& loadConfig) {
    // A change that moves the message base directory moves the lock: the lock we waited for is the right one only
    // while the configuration it was taken for is still the one in force. Another change may be under way under
    // the new lock, and settling it from here would remove its work files: it is settled only under the lock of
    // the configuration seen after the lock was had.
    constexpr int kRounds = 8;
    // Each round takes the lock that the loaded configuration names and then checks that this
    // configuration is still in force. Example: the run waits for the lock in /a/, and the other
    // program moves the message base to /b/. Round 0 reloads, sees another lock path and lets go
    // of /a/; round 1 takes the lock in /b/ and, if nothing changed again, goes on to the
    // recovery.
    for (int round = 0;; ++round) {
        takeProgramLock(run);
        if (fileIdentity(configPathBeforeLock(run.systemDir)) != run.configIdentity) {
            // Worked out before loadConfig, because programLockPath reads run.config, which the
            // reload replaces.
            const std::string lockBefore = programLockPath(run);
            loadConfig();
            // A changed configuration that names the same lock needs no new round: the lock held
            // is already the right one.
            if (programLockPath(run) != lockBefore) {
                // The old lock is released before the next one is waited for, so the run does not
                // hold one lock while it waits for another.
                run.lock = {};
                // With 8 rounds, the run gives up when the lock path has moved again in round 7.
                if (round + 1 == kRounds)
                    fatalExit(kExitConfigError, "The configuration files kept changing while waiting for the lock");
                continue;
            }
        }
        const ConfigSetRecoveryResult recovery = recoverConfigSetChange(run.systemDir);
        // Half the new set and half the old one is no configuration to run with.
        if (recovery.status == ConfigSetRecovery::failed) fatalExit(kExitFileError, recovery.message);
        if (recovery.status != ConfigSetRecovery::nothing) logMessage(recovery.message, LOG_ALWAYS);
        // A change completed here renamed the tolvo.cfg loaded into place; one undone left the old one.
        if (fileIdentity(run.configPath) != run.configIdentity) loadConfig();
        return;
    }
}

void takeProgramLock(RunContext& run) {
    const std::string lockPath = programLockPath(run);
    // Without a message base directory the run goes on unlocked for now; startUp ends it later in
    // checkDirectories.
    if (lockPath.empty()) return;
    run.lock = acquireProgramLock(lockPath, run.config.activeTimeOut, [] {
        std::puts("Waiting for another copy of Tolvo, Tolkit or Tolset to finish...");
        std::fflush(stdout);
    });
    // Held and NoDirectory are the only results that return to the caller. The other cases need no
    // break, since consoleExit and endRun do not come back.
    switch (run.lock.status) {
        case ProgramLockStatus::Held:
        case ProgramLockStatus::NoDirectory: return;
        case ProgramLockStatus::TimedOut:
        case ProgramLockStatus::Busy:
            // Kept off the screen because consoleExit prints its own wording of the same message.
            logMessage("Another copy of Tolvo, Tolkit or Tolset did not finish in time: " + printableText(lockPath),
                       LOG_ALWAYS | LOG_NOSCREEN);
            consoleExit("\nAnother copy of Tolvo, Tolkit or Tolset did not finish in time...\n\nExiting...\n",
                        kExitConfigError);
        case ProgramLockStatus::Stopped:
            // Nothing was done and the lock is not ours: nothing to write back.
            logPrintf(LOG_ALWAYS, "Stopped by signal %d while waiting for %s", stopSignal(),
                      printableText(lockPath).c_str());
            endRun(kExitFileError);
        case ProgramLockStatus::Failed:
            // Waiting would never end: a permission problem does not go away by itself.
            logPrintf(LOG_ALWAYS, "Can't open the program lock %s: %s", printableText(lockPath).c_str(),
                      std::strerror(run.lock.error));
            endRun(kExitConfigError);
    }
}

void startUp(RunContext& run, std::string_view name, uint32_t switches) {
    setRunName(name);
    enterSystemDirectory(run);
    run.switches = switches;
    run.msgIdSerial.runStart = run.state.startTime;
    // One function for the first load and for the reloads in lockAndSettleConfig, so that a
    // configuration that replaced the first one also brings its own log settings into force.
    const auto load = [&run] {
        loadConfig(run);
        LogSettings log = logSettingsOf(run.config);
        log.areaMgrLogName = std::string(fieldText(run.config.areaMgrLogName));
        configureLog(log);  // before the lock, so that a lock time-out is logged too
    };
    load();
    lockAndSettleConfig(run, load);

    const ConfigRecord& cfg = run.config;
    // Has to follow the load, which sets run.configPath: the reservation callback keeps a copy of
    // that path.
    reserveSerialsOnDisk(run);

    setLogVersionText(versionLong());
    setRunStartTime(run.state.startTime);
    writeRunHeader(switches);

    // Zone 0 in the first address stands for an address that was not entered.
    if (cfg.akaList[0].address.zone == 0) fatalExit(kExitConfigError, "Main nodenumber not defined in Tolset!");
    checkDirectories(run);

    try {
        run.message = std::make_unique<MessageRecord>(cfg.maxMsgSizeKb);
    } catch (const std::bad_alloc&) {
        fatalExit(kExitResources, "Not enough memory to initialize Tolvo");
    }
    // Changes the copy in memory alone; the write-backs leave the topics in tolvo.cfg as they were
    // typed.
    upperCaseField(run.config.topic1, sizeof run.config.topic1);
    upperCaseField(run.config.topic2, sizeof run.config.topic2);
    std::fputs("\n\n", stdout);
    std::fflush(stdout);
}

namespace {

// Re-reads the table first: the setup program may have saved it during the run.
bool mergeUplinkTableInto(File& file, const RunContext& run) {
    std::array<std::byte, kUplinkTableRange.length> table{};
    if (!file.readFullyAt(table.data(), table.size(), kUplinkTableRange.offset)) return false;
    // A three-way merge: the table now on disk, the entries as loaded and the entries as the run
    // leaves them. Comparing the last two shows what the run changed, and the first shows what
    // somebody else did; entries that cannot be written back are counted in skipped and logged.
    const UplinkMergeResult merged = mergeUplinkChanges(table, run.uplinksAtLoad, run.config.uplinks);
    if (merged.skipped)
        logPrintf(LOG_ALWAYS, "Uplink table changed during the run: %d entries not written back", merged.skipped);
    return file.writeFullyAt(table.data(), table.size(), kUplinkTableRange.offset);
}

}  // namespace

void reserveSerialsOnDisk(RunContext& run) {
    // Captures the path by value, so the callback does not depend on run.configPath keeping its
    // value. It must succeed before the reserved serials are used, hence the fatal exit instead of
    // a return value.
    run.msgIdSerial.reserve = [path = run.configPath](uint32_t upTo) {
        if (!writeMsgIdSerial(path, upTo))
            fatalPrintf(kExitFileError, "Can't write: %s [%s]", printableText(path).c_str(), std::strerror(errno));
    };
}

bool writeMsgIdSerial(const std::string& configPath, uint32_t serial) {
    File config;
    // Overwrites four bytes inside the existing record, in the byte order they have in memory. The
    // file's length does not change, so syncing the data is enough.
    return config.open(configPath, kOpenWrite) &&
           config.writeFullyAt(&serial, sizeof serial, kMsgIdSerialRange.offset) && config.dataSync() && config.close();
}

bool writeBackUplinkTable(RunContext& run) {
    File file;
    // The serial goes with it: the names of received lists are drawn from it.
    const uint32_t serial = run.serialToKeep();
    const bool ok = file.open(run.configPath, kOpenReadWrite) && mergeUplinkTableInto(file, run) &&
                    file.writeFullyAt(&serial, sizeof serial, kMsgIdSerialRange.offset) && file.sync() && file.close();
    if (!ok)
        logPrintf(LOG_ALWAYS, "Can't write: %s [%s]", printableText(run.configPath).c_str(), file.errorText().c_str());
    return ok;
}

void writeBackConfig(RunContext& run) {
    File file;
    bool ok = file.open(run.configPath, kOpenReadWrite);
    if (ok) {
        ok = mergeUplinkTableInto(file, run);
        // The run is over, so the last serial given out is written in place of the reserved limit:
        // with 1007 given out and 1050 reserved, the next run goes on after 1007.
        const uint32_t serial = run.config.lastMsgIdSerial;
        ok = ok && file.writeFullyAt(&serial, sizeof serial, kMsgIdSerialRange.offset) && file.close();
    }
    if (!ok)
        logPrintf(LOG_ALWAYS, "Can't write: %s [%s]", printableText(run.configPath).c_str(), file.errorText().c_str());
    // Freed whether or not the write succeeded.
    run.message.reset();
}
