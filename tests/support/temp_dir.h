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

// Runs body in a child process and returns its exit code (-1 when it did not exit).
template <typename Body>
int inChild(Body&& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
