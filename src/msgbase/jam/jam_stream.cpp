/*
 * Moves large files through memory of about a megabyte per direction. JamReader serves small reads
 * from a window that is reloaded at the requested offset on a miss, and JamWriter gathers small
 * writes until the buffer would overflow. A writer needs attach before its first write and finish
 * after its last, because buffered bytes reach the file only through a flush. Its first error
 * sticks and makes later writes fail.
 */
#include "msgbase/jam/jam_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr size_t kWindowSize = size_t{1} << 20;
constexpr size_t kBufferSize = size_t{1} << 20;
}  // namespace

bool JamReader::read(uint64_t offset, void* out, size_t count) {
    // Subtracting from size_ avoids the overflow that offset + count could have with a damaged
    // offset.
    if (offset > size_ || count > size_ - offset) return false;
    if (count > kWindowSize) return file_.readFullyAt(out, count, static_cast<int64_t>(offset));
    // With a window over bytes 0 to 1048575, reading 100 bytes at 1048500 would end at 1048600, so
    // the window is reloaded from 1048500.
    if (offset < windowStart_ || offset + count > windowStart_ + window_.size()) {
        window_.resize(static_cast<size_t>(std::min<uint64_t>(kWindowSize, size_ - offset)));
        windowStart_ = offset;
        if (!file_.readFullyAt(window_.data(), window_.size(), static_cast<int64_t>(offset))) {
            // An emptied window keeps later reads from being served from a failed load.
            window_.clear();
            return false;
        }
    }
    std::memcpy(out, window_.data() + (offset - windowStart_), count);
    return true;
}

bool JamWriter::flush() {
    if (buffer_.empty()) return true;
    if (!file_ || !file_->writeFully(buffer_.data(), buffer_.size())) {
        error_ = file_ && file_->error() ? file_->error() : EIO;
        return false;
    }
    buffer_.clear();
    return true;
}

bool JamWriter::write(const void* data, size_t count) {
    if (error_) return false;
    if (buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
    // Flushing first keeps the byte order when a large block then bypasses the buffer.
    if (buffer_.size() + count > kBufferSize && !flush()) return false;
    if (count > kBufferSize) {
        if (!file_->writeFully(data, count)) {
            error_ = file_->error() ? file_->error() : EIO;
            return false;
        }
    } else {
        const char* bytes = static_cast<const char*>(data);
        buffer_.insert(buffer_.end(), bytes, bytes + count);
    }
    // Counts accepted bytes, including those still buffered, so it gives the offset of the next
    // write.
    position_ += count;
    return true;
}

bool JamWriter::copyFrom(File& source, uint64_t offset, uint64_t count) {
    std::vector<char> chunk(static_cast<size_t>(std::min<uint64_t>(count, kBufferSize)));
    while (count > 0) {
        const size_t part = static_cast<size_t>(std::min<uint64_t>(count, chunk.size()));
        if (!source.readFullyAt(chunk.data(), part, static_cast<int64_t>(offset))) {
            // A failed source read also stops the writer, so a partial copy can't be finished as
            // complete.
            error_ = source.error() ? source.error() : EIO;
            return false;
        }
        if (!write(chunk.data(), part)) return false;
        offset += part;
        count -= part;
    }
    return true;
}

bool JamWriter::finish() {
    if (error_ || !flush()) return false;
    if (!file_->sync()) {
        error_ = file_->error() ? file_->error() : EIO;
        return false;
    }
    return true;
}
