#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/run/logging.h"
#include "config/config_record.h"

struct RunContext;

// What the start-ups of the tosser and the tools share.
// Prints text on the console alone and ends the program with code.
[[noreturn]] void consoleExit(std::string_view text, int code);
// Settings that do not begin with '/' are relative to the system directory, in every program: its files and the
// programs it starts see them from there. Ends the program when it cannot change there.
void enterSystemDirectory(const RunContext& run);
// The log settings of the loaded configuration; the AreaMgr log is the tosser's own.
[[nodiscard]] LogSettings logSettingsOf(const ConfigRecord& config);
struct DirectoryCheck {
    const char (&field)[48];
    const char* label;
    bool required = true;  // an optional one is checked only when set
};
// checkDirectory for each in order; false at the first that fails.
[[nodiscard]] bool checkRunDirectories(const RunContext& run, std::span<const DirectoryCheck> checks);

// Loads and checks tolvo.cfg, takes the program lock, writes the log's run header, checks the directories and
// allocates the run's buffers. Returns only when the run may go on; every failure ends the program.
// run.systemDir must be set.
void startUp(RunContext& run, std::string_view runName, uint32_t switches);

// The program lock shared by the three programs: tolvo.loc in the message base directory (when it exists), waited
// for up to "Active time out". Ends the program when it cannot be had. The configuration must be loaded.
void takeProgramLock(RunContext& run);

// Reads tolvo.cfg for the run: the one a change of the configuration files that has its marker is putting in
// place, else tolvo.cfg (run.configPath). Sets run.configIdentity. False when it cannot be read whole; failure,
// when given, then receives the file and the reason.
[[nodiscard]] bool readConfigBeforeLock(RunContext& run, std::span<std::byte, kConfigRecordSize> bytes,
                                        std::string* failure = nullptr);

// takeProgramLock, then completes or undoes a change of the configuration files that a stopped program left
// (logged; a change that cannot be completed ends the run with exit code 1). When tolvo.cfg is no longer the one loaded
// (a change finished here or by the program waited for), loadConfig runs again and, when the new one names another
// lock, that one is taken instead.
void lockAndSettleConfig(RunContext& run, const std::function<void()>& loadConfig);

// Writes the MSGID serial and the uplink table back into tolvo.cfg in place, and frees the run's buffers.
// A failure is logged; it does not change the exit code.
void writeBackConfig(RunContext& run);
// Writes the uplink table back now (this run's areas file names merged into the table on disk) with the MSGID
// serial, and syncs. False, logged, when tolvo.cfg cannot be written.
[[nodiscard]] bool writeBackUplinkTable(RunContext& run);
// Writes the MSGID serial alone into tolvo.cfg and syncs it. False on failure (errno set).
[[nodiscard]] bool writeMsgIdSerial(const std::string& configPath, uint32_t serial);
// Serials are taken on the disk before they are given out, so that a killed run's never come again: the run's
// serial reservations write tolvo.cfg (a failure ends the run).
void reserveSerialsOnDisk(RunContext& run);
