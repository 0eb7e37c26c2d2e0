#pragma once
// What an external program writes while our own output is a file or a pipe (a mailer's exec hook, the journal):
// kept aside and handed on when the program has ended, as the lines a terminal would have shown. A progress
// display drawn with backspaces and carriage returns then leaves only its last state.
#include <memory>
#include <string>
#include <string_view>

class ProgramOutput {
public:
    explicit ProgramOutput(int fd) : fd_(fd) {}  // takes the descriptor
    ~ProgramOutput();
    ProgramOutput(const ProgramOutput&) = delete;
    ProgramOutput& operator=(const ProgramOutput&) = delete;

    // Nothing (the program writes to our stdout itself) when that is a terminal or nothing can be kept.
    static std::shared_ptr<ProgramOutput> forOurOutput();
    // The descriptor the program writes its stdout and stderr to.
    int fd() const { return fd_; }
    // Writes the lines kept so far to our stdout, once.
    void handOn();

private:
    int fd_ = -1;
};

// raw as a terminal shows it: '\b' steps back, '\r' goes to the start of the line, other control characters but
// '\t' are dropped; each line ends in '\n', without trailing blanks.
[[nodiscard]] std::string terminalLines(std::string_view raw);
