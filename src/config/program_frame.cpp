/*
 * Brackets a program's run and handles what comes before its command. The start yields a RunState
 * whose UTC offset is computed from the same start time it stores. The end runs the caller's
 * write-back and then gives up the lock.
 */
#include "config/program_frame.h"

#include <cstdio>
#include <string>

#include "common/run/exit_codes.h"
#include "common/run/logging.h"
#include "common/text/text_compare.h"
#include "config/run_context.h"
#include "platform/clock.h"

RunState startProgramRun(ProgramKind kind) {
    setProgramKind(kind);
    initTimeZone();
    RunState state;
    state.startTime = timeNow();
    state.utcOffset = utcOffsetByReadBack(state.startTime);
    return state;
}

// Clearing bit 0x20 folds the letter to upper case ('s' 0x73 becomes 'S' 0x53), so shortForm must
// be given in upper case.
bool matchesCommandWord(std::string_view word, std::string_view command, char shortForm) {
    return compareNoCase(word, command) == 0 || (word.size() == 1 && (word[0] & ~0x20) == shortForm);
}

// The second character is read only when the first is not the terminator; anything after the '?'
// is ignored.
bool asksForUsage(const char* arg) { return arg && (arg[0] == '?' || (arg[0] != '\0' && arg[1] == '?')); }

bool refusesSystemDirectory(const SystemDirectory& dir) {
    const std::string refusal = systemDirRefusal(dir);
    if (refusal.empty()) return false;
    std::fwrite(refusal.data(), 1, refusal.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return true;
}

int commandNotAvailable(std::string_view name) {
    logPrintf(LOG_ALWAYS, "The %.*s command is not available in this version", static_cast<int>(name.size()),
              name.data());
    return kExitConfigError;
}

void closeRun(ProgramLock& lock, ActiveLine activeLine, const std::function<void()>& writeBack) {
    if (activeLine == ActiveLine::beforeWriteBack) logActiveTime();
    if (writeBack) writeBack();
    if (activeLine == ActiveLine::afterWriteBack) logActiveTime();
    // Released last, so the write-back still runs under the lock.
    lock = ProgramLock{};
}
