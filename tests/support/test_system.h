#pragma once
// A real system directory for tests and the demo: tolvo.cfg with chosen fields and the directories it names.
#include <string>
#include <vector>

#include "config/config_record.h"

struct TestSystem {
    // Creates the layout under root (which must exist): msgbase/, netmail/, inbound/, outbound/, localpkt/,
    // sent/, rcvd/ and a configuration with main address 2:5020/999 that points at them, logging to tolvo.log.
    explicit TestSystem(std::string root);

    std::string root;  // ends in '/'
    ConfigRecord config;

    std::string path(const std::string& relative) const { return root + relative; }
    // Sets a directory setting to root + relative (created when missing); empty relative clears it.
    void setDirectory(char (&field)[48], const std::string& relative);
    // Writes tolvo.cfg (all 18432 bytes).
    // tolvo.cfg from config, with the paths below root stored relative to it (storedConfig).
    void writeConfig() const;
    ConfigRecord storedConfig() const;
};

struct ProgramResult {
    int exitCode = -1;   // 128 + signal when killed
    std::string output;  // stdout and stderr
};

// Runs a program of this build (e.g. "TolvoW64") with TOLVO set to the system directory, from "/".
ProgramResult runProgram(const TestSystem& system, const std::string& program, const std::vector<std::string>& args);
// The same, started through a wrapper command (looked up in PATH; its words come before the program's path), such
// as a tracer; program may also be an absolute path.
ProgramResult runProgramUnder(const std::vector<std::string>& wrapper, const TestSystem& system,
                              const std::string& program, const std::vector<std::string>& args);
// The same for a program given by its path.
ProgramResult runProgramAt(const TestSystem& system, const std::string& binary, const std::vector<std::string>& args);

// In a forked child: output (stdout and stderr) to outputPath, input from /dev/null, from "/" with TOLVO set to
// the system directory, runs words (looked up in PATH). Never returns.
[[noreturn]] void execProgramInChild(const TestSystem& system, const std::string& outputPath,
                                     std::vector<std::string> words);

// Path of a program of this build.
std::string programPath(const std::string& program);

std::string readFile(const std::string& path);
