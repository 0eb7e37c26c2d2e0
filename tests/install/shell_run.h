#pragma once
// A shell command line run with stdout and stderr kept apart, for checks that care which stream said what.
#include <sys/wait.h>
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"
#include "support/test_system.h"

struct ShellResult {
    int exitCode = -1;
    std::string out, err;
};

// Runs script with bash -c; env (NAME=value words) comes before it through env(1).
inline ShellResult runShell(const std::string& script, const std::string& env = "") {
    TempDir streams;
    streams.write("script.sh", script);
    const std::string command = "env " + env + " bash " + streams.file("script.sh") + " >" + streams.file("out") +
                                " 2>" + streams.file("err") + " </dev/null";
    const int status = std::system(command.c_str());
    ShellResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = streams.read("out");
    r.err = streams.read("err");
    return r;
}

// A value as one shell word.
inline std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
