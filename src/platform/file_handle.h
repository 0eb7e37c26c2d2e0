#pragma once
// An owned file descriptor. Every descriptor is opened O_CLOEXEC so that archivers and
// other spawned programs never inherit a lock or a base file.
#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr unsigned kOpenRead = 0x01;
inline constexpr unsigned kOpenWrite = 0x02;
inline constexpr unsigned kOpenReadWrite = kOpenRead | kOpenWrite;
inline constexpr unsigned kOpenCreate = 0x04;
inline constexpr unsigned kOpenExclusive = 0x08;  // with kOpenCreate: fail when it exists
inline constexpr unsigned kOpenTruncate = 0x10;
inline constexpr unsigned kOpenAppend = 0x20;
// Only a plain file, for names others can create: a symbolic link is not followed and a FIFO or device is not
// waited for (O_NOFOLLOW, O_NONBLOCK, then fstat); anything else fails with ELOOP or EINVAL.
inline constexpr unsigned kOpenRegularOnly = 0x40;

// Shared files get 0666 minus the umask; secrets get kSecretFileMode.
inline constexpr mode_t kSharedFileMode = 0666;
inline constexpr mode_t kSecretFileMode = 0600;

class File {
public:
    File() = default;
    explicit File(int fd) : fd_(fd) {}
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes any open descriptor first. False on failure, see error().
    [[nodiscard]] bool open(const std::string& path, unsigned flags, mode_t mode = kSharedFileMode);
    static File opened(const std::string& path, unsigned flags, mode_t mode = kSharedFileMode);
    // A closed handle that reports error.
    static File failed(int error);

    [[nodiscard]] bool isOpen() const { return fd_ >= 0; }
    explicit operator bool() const { return isOpen(); }
    int fd() const { return fd_; }
    // errno of the last failed call; 0 after a short read that met the end of the file.
    [[nodiscard]] int error() const { return error_; }
    std::string errorText() const;

    // Reads until count bytes or the end; returns the bytes read, -1 on error.
    [[nodiscard]] ssize_t read(void* buffer, size_t count) { return readLoop(buffer, count, -1); }
    // Exactly count bytes, else false (error() 0 means the file ended early).
    [[nodiscard]] bool readFully(void* buffer, size_t count) { return readExactly(buffer, count, -1); }
    [[nodiscard]] bool writeFully(const void* data, size_t count) { return writeLoop(data, count, -1); }
    // The same at an absolute offset, leaving the file position alone.
    ssize_t readAt(void* buffer, size_t count, int64_t offset) { return readLoop(buffer, count, offset); }
    [[nodiscard]] bool readFullyAt(void* buffer, size_t count, int64_t offset) {
        return readExactly(buffer, count, offset);
    }
    [[nodiscard]] bool writeFullyAt(const void* data, size_t count, int64_t offset) {
        return writeLoop(data, count, offset);
    }

    int64_t seek(int64_t offset, int whence = SEEK_SET);
    int64_t tell() { return seek(0, SEEK_CUR); }
    [[nodiscard]] int64_t size();  // -1 on failure
    [[nodiscard]] bool truncate(int64_t length);
    [[nodiscard]] bool sync();
    [[nodiscard]] bool dataSync();
    // Closing can report a delayed write error, so it is checked too.
    [[nodiscard]] bool close();
    // Gives the descriptor away without closing it.
    int release();

private:
    bool fail();
    ssize_t readLoop(void* buffer, size_t count, int64_t offset);
    [[nodiscard]] bool readExactly(void* buffer, size_t count, int64_t offset);
    [[nodiscard]] bool writeLoop(const void* data, size_t count, int64_t offset);
    int fd_ = -1;
    int error_ = 0;
};
