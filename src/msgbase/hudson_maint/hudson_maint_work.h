#pragma once
// The work files of the Hudson maintenance and how they replace the real files. All are written and synced
// first; then a journal naming each work file and the file it replaces is synced, the renames follow, and the
// journal goes last. A run that dies before the journal leaves stale work files (removed by the next run); one
// that dies after it leaves renames to finish, which the next run (or the fatal exit of this one) completes, as
// does the next program that opens the base for writing.
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kHudsonMaintJournalName = "msgmaint.jnl";
// The work files of lastread.bbs and users.bbs: names no BBS program uses for its own temporary files.
inline constexpr std::string_view kHudsonLastreadWorkName = "msglread";
inline constexpr std::string_view kHudsonUsersWorkName = "msgusers";

// What happens to a real file that a work file replaces.
enum class ReplacedFile { removed, keptAsBak };

struct HudsonWorkFile {
    std::string work;  // e.g. msghdr.$$$ in the message base directory
    std::string real;  // the file it replaces (its name as found on disk)
    ReplacedFile replaced = ReplacedFile::removed;
};

// The work file of a real file: the same directory, the given base name and ".$$$".
std::string hudsonWorkPath(const std::string& baseDir, std::string_view name);

// Removes leftovers of an earlier run: finishes its renames when it left a journal, else deletes the work files.
// False (logged) when that could not be done; the base must then not be touched.
[[nodiscard]] bool hudsonSettleMaintenance(const std::string& baseDir);

// Makes the synced work files the real ones. False (logged with the file) when the journal could not be written
// (nothing replaced) or a rename failed (the journal stays, hudsonSettleMaintenance finishes it).
[[nodiscard]] bool hudsonReplaceWithWorkFiles(const std::string& baseDir, const std::vector<HudsonWorkFile>& files);
