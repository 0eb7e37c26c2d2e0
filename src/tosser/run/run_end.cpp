/*
 * Takes a command from the end of its body to its exit code. Statistics and semaphores come first,
 * so they are written even when a recorded error or a mail bomb then ends the run through
 * fatalExit. Otherwise closeRun is given the configuration write-back to call, and the exit code
 * is chosen last: a stop signal outranks a failed Hudson update, which outranks the code of the
 * body.
 */
#include "tosser/run/run_end.h"
#include "common/run/error_state.h"

#include <cstdio>
#include <string>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "config/program_frame.h"
#include "config/rescan_semaphores.h"
#include "config/run_context.h"
#include "config/startup.h"
#include "platform/file_ops.h"
#include "platform/signals.h"

namespace {

void logStatistics(const RunState& state) {
    const RunCounters& c = state.counters;
    logPrintf(LOG_STATS, "Netmail: %u,  Personal: %u,  Hudson: %u,  JAMbase: %u", c.netmail.total, c.personal.total,
              c.hudson.total, c.jam);
    logPrintf(LOG_STATS, "Msgbase net: %u, echo: %u, dup: %u, bad: %u", c.baseNetmail, c.echo.total, c.dup.total,
              c.bad.total);
}

// Semaphores are a hint to the mailer: one that cannot be written is not worth failing the run for.
void writeSemaphore(const std::string& dir, const std::string& name, std::string_view text) {
    static_cast<void>(writeTextFile(dir, name, text));
}

}  // namespace

void writeRescanSemaphores(const RunContext& run) {
    const std::string dir = run.directory(run.config.semaphorePath);
    const RunCounters& counters = run.state.counters;
    // Without a semaphore directory, or with the netmail directory unchanged, the general
    // semaphores are left out.
    if (!dir.empty() && counters.netmailDirChanged != 0) createRescanSemaphores(dir, run.config.mailer);
    if (run.config.mailer == 2) {  // D'Bridge: new echomail and new sysop netmail too, without a directory bare
        if (counters.hudson.total != 0) writeSemaphore(dir, "dbridge.emw", "Mail");
        if (counters.sysopNetmail != 0) writeSemaphore(dir, "dbridge.nmw", "");
    }
}

int finishRun(RunContext& run, int bodyExitCode) {
    logStatistics(run.state);
    writeRescanSemaphores(run);
    const RunState& state = run.state;
    // Tested before the mail bomb, so a run with both ends with the file error code.
    if (state.errorState != ErrorState::none) {
        std::fputc('\n', stdout);
        // The detail stays empty when no file was noted with the error; the state's text then
        // stands alone.
        const std::string detail =
            state.errorFile.empty() ? std::string() : fileFailureDetail(state.errorFile, state.errorNumber);
        fatalExit(kExitFileError, errorStateText(state.errorState), detail);
    }
    if (state.mailBomb != 0) {
        std::fputc('\n', stdout);
        fatalExit(kExitMailBomb, "Mail bomb protection");
    }
    closeRun(run.lock, ActiveLine::beforeWriteBack, [&run] { writeBackConfig(run); });
    // Asked after closeRun, so a run stopped by a signal still writes its configuration back and
    // releases the lock.
    if (stopRequested()) {
        logPrintf(LOG_ALWAYS, "Stopped by signal %d", stopSignal());
        return kExitFileError;
    }
    return state.hudsonUpdateFailed ? kExitHudsonUpdate : bodyExitCode;
}
