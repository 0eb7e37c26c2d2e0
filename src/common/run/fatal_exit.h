#pragma once
#include <functional>
#include <string>
#include <string_view>

// The one way a run ends early: the text goes to the console and the log (always), "Exiting with errorlevel N"
// follows it, the fatal-exit hook runs once, and the process ends with the exit code.
[[noreturn]] void fatalExit(int exitCode, std::string_view text);
// With a second line after the text, e.g. the file and the system's reason of a failed write.
[[noreturn]] void fatalExit(int exitCode, std::string_view text, std::string_view detail);
// That second line for a file: its absolute path and the system's reason ("unknown reason" without errno).
[[nodiscard]] std::string fileFailureDetail(std::string_view path, int errorNumber);
// The same with what was wrong with the file.
[[nodiscard]] std::string fileFailureDetail(std::string_view path, std::string_view reason);
[[noreturn]] void fatalPrintf(int exitCode, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Run by a fatal exit before the process ends (saves the duplicate database, removes work files). The owner of
// what the hook touches clears it (an empty function) before that goes away.
void setFatalExitHook(std::function<void()> hook);
