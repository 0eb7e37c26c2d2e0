#pragma once
// Starting external programs (archivers, Pre/Post programs) without a shell: every
// argument reaches the program exactly as given, whatever it contains.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct [[nodiscard]] ProcessStatus {
    enum class Kind { Exited, Signalled, SpawnFailed, TimedOut };
    Kind kind = Kind::SpawnFailed;
    // Exit code; 128 + signal number when signalled; 0 when the spawn failed.
    int status = 0;
    int spawnError = 0;     // errno when the program could not be started
    int64_t elapsedMs = 0;  // wall time from start to end

    [[nodiscard]] bool succeeded() const { return kind == Kind::Exited && status == 0; }
};

class ProgramOutput;

// Runs args[0] (searched along PATH) with args as its argument vector and waits for it.
// stdin is /dev/null; stdout and stderr are ours, or, when ours is no terminal, kept and written to it as lines
// when the program has ended (see ProgramOutput). The program runs in a session of its own (no terminal)
// and is killed when we are. One that runs longer than TOLVO_PROGRAM_TIMEOUT seconds (default 30 minutes) is
// ended with its process group (SIGTERM, then SIGKILL) and reported as TimedOut. workingDirectory, when not empty,
// is the child's current directory; ours is never changed.
ProcessStatus runProgram(const std::vector<std::string>& args, const std::string& workingDirectory = {});

// A program started by startProgram and not yet waited for.
struct StartedProgram {
    int pid = -1;                           // -1 when the spawn failed
    int spawnError = 0;                     // errno of a failed spawn
    int64_t startedMs = 0;                  // monotonic clock at the start
    std::shared_ptr<ProgramOutput> output;  // what it writes, when that is kept

    [[nodiscard]] bool running() const { return pid > 0; }
};

// Starts the program as runProgram does, without waiting for it.
StartedProgram startProgram(const std::vector<std::string>& args, const std::string& workingDirectory = {});
// Waits for that program; a failed start gives its SpawnFailed status at once.
ProcessStatus waitProgram(const StartedProgram& program);
// Waits until one of the given running programs ends: its pid and status (elapsedMs left 0), or pid -1
// when none of them can be waited for. Other children are left alone; those past their time are ended.
struct EndedProgram {
    int pid = -1;
    ProcessStatus status;
};
EndedProgram waitAnyProgram(const std::vector<StartedProgram>& programs);

// The CPUs this process may run on (at least 1).
unsigned availableCpus();
