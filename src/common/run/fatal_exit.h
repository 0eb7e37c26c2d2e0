#pragma once
#include <string>
#include <string_view>

#include "platform/program_exit.h"

// The one way a run ends early: the text goes to the console and the log (always), "Exiting with errorlevel N"
// follows it, and a ProgramExit (ExitKind::fatal) with the exit code unwinds to the program's main, which cleans up
// what its run holds.
[[noreturn]] void fatalExit(int exitCode, std::string_view text);
// With a second line after the text, e.g. the file and the system's reason of a failed write.
[[noreturn]] void fatalExit(int exitCode, std::string_view text, std::string_view detail);
// That second line for a file: its absolute path and the system's reason ("unknown reason" without errno).
[[nodiscard]] std::string fileFailureDetail(std::string_view path, int errorNumber);
// The same with what was wrong with the file.
[[nodiscard]] std::string fileFailureDetail(std::string_view path, std::string_view reason);
[[noreturn]] void fatalPrintf(int exitCode, const char* format, ...) __attribute__((format(printf, 2, 3)));
