/*
 * Takes the program lock, showing a waiting window only when the first try finds it busy. While
 * waiting, a timed key loop runs retry at intervals and passes keys to a second handler; whichever
 * ends the loop sets the outcome. The lock is handed back through the caller's ProgramLock, which
 * holds it only when the outcome is held.
 */
#include "setup/settings/setup_lock.h"

#include <chrono>

#include "platform/directory.h"
#include "platform/paths.h"
#include "setup/screen/key_codes.h"
#include "setup/ui/key_loop.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kRetryPause{1000};

}  // namespace

SetupLockOutcome takeSetupLock(UiContext& ui, const std::string& lockDirectory, unsigned timeoutSeconds,
                               ProgramLock& lock) {
    if (lockDirectory.empty() || !directoryExists(withoutTerminator(lockDirectory)))
        return SetupLockOutcome::noDirectory;
    const std::string path = joinPath(lockDirectory, "tolvo.loc");
    lock = tryProgramLock(path);
    if (lock.status == ProgramLockStatus::Held) return SetupLockOutcome::held;
    if (lock.status == ProgramLockStatus::NoDirectory) return SetupLockOutcome::noDirectory;

    static_cast<void>(ui.windows.openWindow(std::nullopt, 7, 10, 74, 14));  // before any other window
    ui.screen.putText("Waiting for another copy of Tolvo, Tolkit or Tolconf to finish", 10, 12, Paint{15, 7, 15});
    const Clock::time_point start = Clock::now();
    SetupLockOutcome outcome = SetupLockOutcome::escaped;
    // The lock is tried before the clock is checked, so one freed just at the time limit is still
    // taken. Any status other than Held or NoDirectory means keep waiting.
    const auto retry = [&] {
        lock = tryProgramLock(path);
        if (lock.status == ProgramLockStatus::Held || lock.status == ProgramLockStatus::NoDirectory) {
            ui.windows.closeWindow();
            outcome = lock.status == ProgramLockStatus::Held ? SetupLockOutcome::held : SetupLockOutcome::noDirectory;
            return KeyAction::leave;
        }
        // A timeoutSeconds of 0 sets no limit: the wait then ends only through the lock, a
        // vanished directory or Esc.
        if (timeoutSeconds != 0 && Clock::now() - start >= std::chrono::seconds(timeoutSeconds)) {
            ui.screen.putTextFill(kLockTimeOutText, ' ', 76, 3, 2, Paint{15, 4, 15});
            ui.screen.refresh();
            outcome = SetupLockOutcome::timedOut;
            return KeyAction::leave;
        }
        return KeyAction::stay;
    };
    runTimedKeyLoop(ui.screen, kRetryPause, retry, [&](uint16_t code) {
        if (code != key::esc) return KeyAction::stay;
        ui.windows.closeWindow();
        outcome = SetupLockOutcome::escaped;
        return KeyAction::leave;
    });
    return outcome;
}
