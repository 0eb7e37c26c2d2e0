#pragma once
// Replacing the configuration files of a system directory (tolvo.cfg, tolvo.ar, tolvo.nod, tolvo.ard, tolvo.pck,
// tolvo.bde) as one change: each new file is written whole beside the old one as "<file>.new" and synced, a marker
// (tolvo.cfg.replace) then names the files to replace and to remove, and only after it are they renamed over the
// old ones. A change stopped before the marker leaves the old set and work files, which the next program to start
// removes; one stopped after the marker is completed by the next program to start. Both happen under the program
// lock, which the changing program holds too, so no two of them work on the files at once.
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct NewConfigFile {
    std::string_view name;  // tolvo.cfg, tolvo.ar, tolvo.nod, tolvo.ard, tolvo.pck or tolvo.bde
    std::span<const uint8_t> bytes;
    mode_t mode;
};

// Replaces the files with their new bytes and removes the named ones, as one change. Empty when done, else what
// failed: before the marker the old set stays (and the work files are removed), after it the next program that
// starts completes the change.
[[nodiscard]] std::string replaceConfigSet(const std::string& systemDir, std::span<const NewConfigFile> files,
                                           std::span<const std::string_view> removals);

enum class ConfigSetRecovery {
    nothing,    // no change was left
    completed,  // an interrupted change had its marker and was finished
    undone,     // the work files of a change stopped before its marker were removed
    failed,     // a rename or removal failed; the marker stays for the next try (see message)
};
struct [[nodiscard]] ConfigSetRecoveryResult {
    ConfigSetRecovery status = ConfigSetRecovery::nothing;
    std::string message;  // for the log: what was done or what failed
};

// Completes or undoes a change left by a stopped program. Only with the program lock held. Cheap when there is
// nothing: a look at the directory.
[[nodiscard]] ConfigSetRecoveryResult recoverConfigSetChange(const std::string& systemDir);

// "<name>.tmp<pid>_<n>" (name in any case): the temporary of a whole-file write of name that was stopped.
[[nodiscard]] bool isStoppedWriteTemporary(std::string_view entry, std::string_view name);

// A marker or work files of a change are there (recoverConfigSetChange has something to do).
[[nodiscard]] bool configSetChangeLeft(const std::string& systemDir);

// The tolvo.cfg to read before the lock is taken (its message base directory names the lock): the new one of a
// change that has its marker, else tolvo.cfg itself.
std::string configPathBeforeLock(const std::string& systemDir);
