#pragma once
// A fresh directory per test, removed with everything in it afterwards.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/program_exit.h"

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvo-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string path_;
};

// Runs body in a child process and returns its exit code (-1 when it did not exit), also of an early end it threw.
template <typename Body>
int inChild(Body&& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(runToExitCode(body));
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ends the process with the code of the early end body throws (0 when it returns): the statement for EXPECT_EXIT.
template <typename Body>
[[noreturn]] void exitWithRunEnd(Body&& body) {
    std::exit(runToExitCode([&] {
        body();
        return 0;
    }));
}

// inChild as a user without root's rights (nobody, when the tests run as root), so that file modes hold; dir is
// handed to that user first. 99 when the user cannot be taken on.
template <typename Body>
int inChildWithoutRoot(const std::string& dir, Body&& body) {
    return inChild([&] {
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0 && (::chown(dir.c_str(), kNobody, kNobody) != 0 || ::setgroups(0, nullptr) != 0 ||
                                 ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            return 99;
        return body();
    });
}
