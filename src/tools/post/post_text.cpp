/*
 * Reads the whole text into memory, checks its size, then drops NUL bytes and converts the line
 * ends; result is filled in on success alone.
 */
#include "tools/post/post_text.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/message/message_lines.h"
#include "platform/file_handle.h"

namespace {

constexpr size_t kChunk = 64 * 1024;

// Reads until the end or until more than limit bytes are in; false on a read error.
bool readAll(int fd, size_t limit, std::string& text) {
    std::string chunk(kChunk, '\0');
    while (text.size() <= limit) {
        // Asks for one byte beyond the limit, which tells a text that fits from one that is too
        // long: with a limit of 100, 101 bytes in text mean tooLong.
        const ssize_t got = ::read(fd, chunk.data(), std::min(chunk.size(), limit + 1 - text.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        text.append(chunk, 0, static_cast<size_t>(got));
    }
    return true;
}

}  // namespace

PostTextStatus readPostText(const std::string& path, size_t limit, PostText& result) {
    std::string text;
    if (path == "-") {
        if (!readAll(STDIN_FILENO, limit, text)) return PostTextStatus::cannotOpen;
    } else {
        File file;
        if (!file.open(path, kOpenRead | kOpenRegularOnly) || !readAll(file.fd(), limit, text))
            return PostTextStatus::cannotOpen;
    }
    // Measured before the NUL bytes go, so they count towards the limit.
    if (text.size() > limit) return PostTextStatus::tooLong;
    const auto nul = std::remove(text.begin(), text.end(), '\0');
    result.nulBytes = static_cast<size_t>(text.end() - nul);
    text.erase(nul, text.end());
    convertLineFeeds(text);
    result.text = std::move(text);
    return PostTextStatus::ok;
}
