#include "support/held_program.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace {

// A line of /proc/<pid>/status ("State:", "TracerPid:"), empty when there is none.
std::string statusLine(pid_t pid, std::string_view key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key)) return line.substr(key.size());
    return "";
}

bool traced(pid_t pid) { return std::stol("0" + statusLine(pid, "TracerPid:")) != 0; }

}  // namespace

HeldProgram::HeldProgram(const TestSystem& system, const std::string& program, const std::vector<std::string>& args,
                         int operation)
    : outputPath_(system.root + ".held-output") {
    std::vector<std::string> words = {programPath(program)};
    words.insert(words.end(), args.begin(), args.end());
    const std::string fault = "stop:" + std::to_string(operation);
    pid_ = fork();
    if (pid_ == 0) {
        setenv("TOLVO_FAULT", fault.c_str(), 1);
        execProgramInChild(system, outputPath_, words);
    }
    if (pid_ < 0) {
        ended_ = true;
        return;
    }
    while (waitpid(pid_, &status_, WUNTRACED) < 0) {}
    // A sanitizer's leak check stops the process too, at its end, by tracing it: that stop is not ours.
    if (WIFSTOPPED(status_) && traced(pid_))
        while (waitpid(pid_, &status_, 0) < 0) {}
    held_ = WIFSTOPPED(status_);
    ended_ = !held_;
}

HeldProgram::~HeldProgram() {
    if (ended_) return;
    kill(pid_, SIGKILL);
    while (waitpid(pid_, &status_, 0) < 0) {}
}

void HeldProgram::resume() {
    // Only a stop of ours: a second SIGCONT in the middle of a sanitizer's trace at the end would upset it.
    if (!ended_ && statusLine(pid_, "State:").find('T') != std::string::npos && !traced(pid_)) kill(pid_, SIGCONT);
}

ProgramResult HeldProgram::finish() {
    resume();
    if (!ended_) {
        while (waitpid(pid_, &status_, 0) < 0) {}
        ended_ = true;
    }
    ProgramResult result;
    result.exitCode = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    result.output = readFile(outputPath_);
    ::unlink(outputPath_.c_str());
    return result;
}
