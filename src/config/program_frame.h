#pragma once
// The outer frame that the programs share around their commands: the run's clock, the command word, the usage
// question, the system directory's refusal, the "not available" end and the last steps of every run. It lives here,
// beside the start-up and the program lock, as every program's layer sees this one. TolconfW64 takes the clock, the
// refusal and the last steps; its configuration and its lock wait are its screen's.
#include <functional>
#include <span>
#include <string_view>

#include "common/run/run_state.h"
#include "common/run/version_text.h"
#include "platform/system_dir.h"

#include "platform/program_lock.h"

struct RunContext;

// The program's kind for its texts, then the run's start: taken before anything else, so that the banner, the log
// and the stamps share it.
[[nodiscard]] RunState startProgramRun(ProgramKind kind);

// The command word: the full word in any case, or its one-letter form.
[[nodiscard]] bool matchesCommandWord(std::string_view word, std::string_view command, char shortForm);

// The command table's entry for word (the last that matches), nullptr for none.
template <typename Entry>
[[nodiscard]] const Entry* findCommand(std::span<const Entry> table, std::string_view word) {
    const Entry* found = nullptr;
    for (const Entry& entry : table)
        if (matchesCommandWord(word, entry.word, entry.shortForm)) found = &entry;
    return found;
}

// The argument after the command word asks for its usage: "?" or, as "/?", any one character and '?'.
[[nodiscard]] bool asksForUsage(const char* arg);

// Prints why the programs do not run without a system directory and returns true, or false when there is one.
[[nodiscard]] bool refusesSystemDirectory(const SystemDirectory& dir);

// A command of the table that is not built into this version: logged; its exit code (4).
[[nodiscard]] int commandNotAvailable(std::string_view name);

// Where each program has the Active line: the tosser before its write-back of tolvo.cfg, the tools after writing
// their MSGID serial back; the setup program, which saves as the user asks and keeps no log, has none.
enum class ActiveLine { beforeWriteBack, afterWriteBack, none };

// The last steps of every run: the program's write-back of tolvo.cfg (none when empty) and the Active line, then
// the program lock released.
void closeRun(ProgramLock& lock, ActiveLine activeLine, const std::function<void()>& writeBack);
