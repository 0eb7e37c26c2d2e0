#pragma once
// Sequential reading of a packet through one fixed buffer: a packet of any size costs
// the same memory, and a look-ahead window lets a message header be checked in place.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/file_handle.h"

inline constexpr size_t kPacketReadBufferSize = 32000;

class PacketReadBuffer {
public:
    // Allocation failure is fatal ("Error allocating memory for packet read buffer").
    PacketReadBuffer();

    // Starts over on file, which must stay open while the buffer reads from it.
    void reset(File* file);

    // Makes at least want bytes (at most the buffer size) available at the read position,
    // unless the file ends first. Returns the bytes available.
    size_t fill(size_t want);
    // The bytes available without reading more.
    std::span<const uint8_t> window() const { return {data_.data() + pos_, end_ - pos_}; }
    void advance(size_t count) { pos_ += count < end_ - pos_ ? count : end_ - pos_; }
    // The file ended (or failed) and everything read has been used.
    [[nodiscard]] bool atEnd() { return fill(1) == 0; }
    // errno of a failed read, 0 when none.
    [[nodiscard]] int error() const { return error_; }

private:
    std::vector<uint8_t> data_;
    File* file_ = nullptr;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool ended_ = false;
    int error_ = 0;
};
