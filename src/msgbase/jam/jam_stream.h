#pragma once
// Buffered sequential access to the big JAM files during maintenance: reads through a window that follows the
// (mostly ascending) offsets asked for, writes through a buffer, so a base of gigabytes costs a few megabytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file_handle.h"

class JamReader {
public:
    JamReader(File& file, uint64_t size) : file_(file), size_(size) {}
    uint64_t size() const { return size_; }
    // count bytes at offset; false when they are not all in the file or cannot be read.
    [[nodiscard]] bool read(uint64_t offset, void* out, size_t count);

private:
    File& file_;
    uint64_t size_;
    std::vector<char> window_;
    uint64_t windowStart_ = 0;
};

class JamWriter {
public:
    void attach(File& file) { file_ = &file; }
    uint64_t position() const { return position_; }
    int error() const { return error_; }
    [[nodiscard]] bool write(const void* data, size_t count);
    // count bytes of source from offset on, in chunks.
    [[nodiscard]] bool copyFrom(File& source, uint64_t offset, uint64_t count);
    // The rest of the buffer written and the file synced (it stays open: the caller may still lock it).
    [[nodiscard]] bool finish();

private:
    [[nodiscard]] bool flush();
    File* file_ = nullptr;
    std::vector<char> buffer_;
    uint64_t position_ = 0;
    int error_ = 0;
};
