/*
 * Refills one fixed buffer from the packet file, keeping the unread bytes between pos_ and end_,
 * until enough are available or ended_ says that no more will come.
 */
#include "transport/packets/packet_read_buffer.h"

#include <cstring>
#include <new>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"

PacketReadBuffer::PacketReadBuffer() {
    try {
        data_.resize(kPacketReadBufferSize);
    } catch (const std::bad_alloc&) {
        fatalExit(kExitResources, "Error allocating memory for packet read buffer");
    }
}

void PacketReadBuffer::reset(File* file) {
    file_ = file;
    pos_ = end_ = 0;
    ended_ = file == nullptr;
    error_ = 0;
}

size_t PacketReadBuffer::fill(size_t want) {
    // Without this cap a full buffer would ask for 0 more bytes, and that empty read would be
    // taken for the end of the file.
    if (want > data_.size()) want = data_.size();
    if (end_ - pos_ >= want || ended_) return end_ - pos_;
    // The unread bytes move to the front to make room behind them, so a span taken from window()
    // before this call no longer shows the same data.
    std::memmove(data_.data(), data_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    while (end_ < want && !ended_) {
        ssize_t n = file_->read(data_.data() + end_, data_.size() - end_);
        if (n < 0) error_ = file_->error();
        if (n <= 0) {
            ended_ = true;
            break;
        }
        end_ += static_cast<size_t>(n);
        if (end_ < data_.size()) ended_ = true;  // read() stops short only at the end of the file
    }
    return end_ - pos_;
}
