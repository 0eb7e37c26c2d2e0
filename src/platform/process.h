#pragma once
// Starting external programs (archivers, Pre/Post programs) without a shell: every
// argument reaches the program exactly as given, whatever it contains.
#include <cstdint>
#include <string>
#include <vector>

struct ProcessStatus {
    enum class Kind { Exited, Signalled, SpawnFailed };
    Kind kind = Kind::SpawnFailed;
    // Exit code; 128 + signal number when signalled; 0 when the spawn failed.
    int status = 0;
    int spawnError = 0;       // errno when the program could not be started
    int64_t elapsedMs = 0;    // wall time from start to end

    bool succeeded() const { return kind == Kind::Exited && status == 0; }
};

// Runs args[0] (searched along PATH) with args as its argument vector and waits for it.
// stdin is /dev/null; stdout and stderr are inherited. workingDirectory, when not empty,
// is the child's current directory; ours is never changed.
ProcessStatus runProgram(const std::vector<std::string>& args, const std::string& workingDirectory = {});
