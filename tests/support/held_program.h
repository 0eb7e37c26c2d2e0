#pragma once
// A program of this build held at a chosen moment: started with TOLVO_FAULT=stop:N it stops itself at its Nth
// counted file operation, so that a test can let another program act exactly there, and goes on when resumed.
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/test_system.h"

class HeldProgram {
public:
    HeldProgram(const TestSystem& system, const std::string& program, const std::vector<std::string>& args,
                int operation);
    ~HeldProgram();  // a run still going is killed
    HeldProgram(const HeldProgram&) = delete;
    HeldProgram& operator=(const HeldProgram&) = delete;

    // Stopped at the operation; false when the run ended before it got there.
    bool held() const { return held_; }
    pid_t pid() const { return pid_; }
    // Lets it go on (it may still be running afterwards).
    void resume();
    // Lets it go on and waits for its end.
    ProgramResult finish();

private:
    pid_t pid_ = -1;
    bool held_ = false;
    bool ended_ = false;
    int status_ = 0;
    std::string outputPath_;
};
