#pragma once
// The program lock shared with the tosser and the tools, taken with a waiting window.
#include <string>

#include "platform/program_lock.h"
#include "setup/ui/ui_context.h"

enum class SetupLockOutcome {
    held,
    noDirectory,  // the message base directory does not exist: no lock
    escaped,      // Esc while waiting
    timedOut,     // "Active time out" seconds passed
};

inline constexpr char kLockTimeOutText[] = "Another copy did not finish in time. Exiting...";

// lockDirectory is the message base directory (empty when not set).
[[nodiscard]] SetupLockOutcome takeSetupLock(UiContext& ui, const std::string& lockDirectory, unsigned timeoutSeconds,
                                             ProgramLock& lock);
