/*
 * Owns one descriptor and wraps the POSIX calls on it, repeating interrupted opens, reads and
 * writes and carrying partial transfers on. The descriptor is -1 once it is closed, moved away or
 * released, which keeps it from being closed twice. Failures go through fail(), which keeps errno
 * in error_; a later successful read or write does not clear it, so error() is to be read only
 * after a failure. Writes, truncations and syncs ask faultAtOperation first.
 */
#include "platform/file_handle.h"

#include "platform/fault_hook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

int openFlags(unsigned flags) {
    int out = O_CLOEXEC;
    // kOpenReadWrite is two bits, so both are compared before the single write bit is tested;
    // without either bit the file is opened for reading.
    if ((flags & kOpenReadWrite) == kOpenReadWrite)
        out |= O_RDWR;
    else if (flags & kOpenWrite)
        out |= O_WRONLY;
    else
        out |= O_RDONLY;
    if (flags & kOpenCreate) out |= O_CREAT;
    if (flags & kOpenExclusive) out |= O_EXCL;
    if (flags & kOpenTruncate) out |= O_TRUNC;
    if (flags & kOpenAppend) out |= O_APPEND;
    // O_NONBLOCK changes nothing for a plain file; it only keeps the open of a FIFO from waiting for a writer.
    if (flags & kOpenRegularOnly) out |= O_NOFOLLOW | O_NONBLOCK;
    return out;
}

}  // namespace

File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)), error_(other.error_) {}

File& File::operator=(File&& other) noexcept {
    // Without this check, assigning a handle to itself would close its own descriptor.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
    }
    return *this;
}

bool File::fail() {
    // Must run before any other call can change errno. The false it returns lets callers end with
    // "return fail()" or "|| fail()".
    error_ = errno;
    return false;
}

bool File::open(const std::string& path, unsigned flags, mode_t mode) {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    error_ = 0;
    do {
        fd_ = ::open(path.c_str(), openFlags(flags), mode);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) return fail();
    struct stat status {};
    // The status is asked of the open descriptor, not the path, so it describes the very file that
    // was opened even if the name has changed hands since.
    if ((flags & kOpenRegularOnly) && (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(std::exchange(fd_, -1));
        error_ = EINVAL;
        return false;
    }
    return true;
}

File File::opened(const std::string& path, unsigned flags, mode_t mode) {
    File file;
    static_cast<void>(file.open(path, flags, mode));  // a failure stays in the handle's error()
    return file;
}

File File::failed(int error) {
    File file;
    file.error_ = error;
    return file;
}

std::string File::errorText() const { return std::strerror(error_); }

// offset < 0 means the current position (read/write), else pread/pwrite at offset.
ssize_t File::readLoop(void* buffer, size_t count, int64_t offset) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        // With an offset, each round goes on where the last one ended: a read at 100 that got 30
        // bytes continues at 130.
        ssize_t n = offset < 0 ? ::read(fd_, out + done, count - done)
                               : ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail();
            return -1;
        }
        // The end of the file is no error here: the caller gets the shorter count, and readExactly
        // turns it into a failure.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool File::readExactly(void* buffer, size_t count, int64_t offset) {
    ssize_t n = readLoop(buffer, count, offset);
    if (n < 0) return false;
    if (static_cast<size_t>(n) != count) {
        error_ = 0;
        return false;
    }
    return true;
}

bool File::writeLoop(const void* data, size_t count, int64_t offset) {
    // The hook has set errno to EIO when it returns true, so fail() picks that up. It is asked
    // once for the whole transfer, however many writes that takes.
    if (faultAtOperation()) return fail();
    const auto* in = static_cast<const char*>(data);
    size_t done = 0;
    while (done < count) {
        ssize_t n = offset < 0 ? ::write(fd_, in + done, count - done)
                               : ::pwrite(fd_, in + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes written by earlier rounds stay in the file, so a failed call may have stored
            // part of the data.
            return fail();
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

int64_t File::seek(int64_t offset, int whence) {
    off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (pos < 0) fail();
    return pos;
}

int64_t File::size() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        fail();
        return -1;
    }
    return st.st_size;
}

bool File::truncate(int64_t length) {
    if (faultAtOperation()) return fail();
    return ::ftruncate(fd_, static_cast<off_t>(length)) == 0 || fail();
}

bool File::sync() {
    if (faultAtOperation()) return fail();
    return ::fsync(fd_) == 0 || fail();
}

bool File::dataSync() {
    if (faultAtOperation()) return fail();
    return ::fdatasync(fd_) == 0 || fail();
}

bool File::close() {
    // Closing a closed handle succeeds, so a second close does no harm.
    if (fd_ < 0) return true;
    // No retry on EINTR: on Linux the descriptor is gone either way.
    return ::close(std::exchange(fd_, -1)) == 0 || fail();
}

// From here on the caller has to close the descriptor; the destructor finds -1 and leaves it
// alone.
int File::release() { return std::exchange(fd_, -1); }
