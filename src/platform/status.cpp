/*
 * Builds and words two kinds of failure: one carries an errno value whose text is looked up when
 * reason() is called, the other a ready-made reason. A default Status is success.
 */
#include "platform/status.h"

#include <cerrno>
#include <cstring>

Status Status::posixError(std::string_view path, int errorNumber) {
    Status status;
    status.failed_ = true;
    status.errorNumber_ = errorNumber;
    status.path_ = path;
    return status;
}

Status Status::failure(std::string_view path, std::string_view reason) {
    Status status;
    status.failed_ = true;
    status.path_ = path;
    status.reason_ = reason;
    return status;
}

std::string Status::reason() const {
    // The number wins over a stored reason.
    if (errorNumber_ != 0) return std::strerror(errorNumber_);
    return reason_.empty() ? "unknown reason" : reason_;
}

std::string Status::text() const { return path_ + ": " + reason(); }

Status lastPosixError(std::string_view path) {
    const int errorNumber = errno;  // before anything here can change it
    Status status = Status::posixError(path, errorNumber);
    errno = errorNumber;  // callers that still read it find it unchanged
    return status;
}

// errno is read only on failure, so call this straight after the system call.
Status posixStatus(bool succeeded, std::string_view path) { return succeeded ? Status() : lastPosixError(path); }
