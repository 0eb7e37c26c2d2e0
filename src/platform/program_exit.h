#pragma once
// An early end of a run: thrown where the run cannot go on, it unwinds to the program's main, which returns its
// code. Not a std::exception, so that no handler for those takes it on the way.
#include <cstdlib>
#include <exception>

// fatal: the end of a run that failed (its message printed and logged), after which the program cleans up what the
// run left; plain: an end the caller has said all about (a refused start, a lock that did not come in time).
enum class ExitKind { fatal, plain };

struct ProgramExit {
    int code = 0;
    ExitKind kind = ExitKind::plain;
};

// Throws the early end, or while one already unwinds (a destructor that ends the run) ends the process with code,
// as a second exception would end it without one.
[[noreturn]] inline void endRun(int code, ExitKind kind = ExitKind::plain) {
    if (std::uncaught_exceptions() > 0) std::exit(code);
    throw ProgramExit{code, kind};
}

// True while an early end unwinds: a destructor then leaves the files as they are, as a killed run leaves them, for
// the next run's recovery; it writes nothing.
[[nodiscard]] inline bool unwindingForExit() { return std::uncaught_exceptions() > 0; }

// A program's body: its return value, or the code of the early end it threw.
template <typename Body>
[[nodiscard]] int runToExitCode(Body&& body) {
    try {
        return body();
    } catch (const ProgramExit& exit) {
        return exit.code;
    }
}
