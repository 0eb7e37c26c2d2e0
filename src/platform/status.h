#pragma once
// The result of an operation on a file: ok, or the system's error number of the call that failed with the path it
// concerned. It is taken right at that call, so nothing later reads errno after other calls may have changed it.
#include <string>
#include <string_view>

class [[nodiscard]] Status {
public:
    Status() = default;  // ok

    // errno of a failed system call on path.
    [[nodiscard]] static Status posixError(std::string_view path, int errorNumber);
    // A failure the system gave no number for (a short read, a bad size): its reason.
    [[nodiscard]] static Status failure(std::string_view path, std::string_view reason);

    [[nodiscard]] bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    // 0 for ok and for a failure without a number.
    [[nodiscard]] int errorNumber() const { return errorNumber_; }
    [[nodiscard]] const std::string& path() const { return path_; }
    // The system's text for the error number or the reason given; "unknown reason" without either.
    [[nodiscard]] std::string reason() const;
    // "path: reason", the path as given.
    [[nodiscard]] std::string text() const;

private:
    bool failed_ = false;
    int errorNumber_ = 0;
    std::string path_;
    std::string reason_;
};

// The failure of the system call just made on path, from errno.
[[nodiscard]] Status lastPosixError(std::string_view path);
// ok when succeeded, else lastPosixError(path).
[[nodiscard]] Status posixStatus(bool succeeded, std::string_view path);
