#pragma once
// The text Post turns into a message: a file, or standard input for "-", read up to a limit.
#include <cstddef>
#include <string>

enum class PostTextStatus { ok, cannotOpen, tooLong };

struct PostText {
    std::string text;     // CR line ends, no NUL bytes
    size_t nulBytes = 0;  // left out: every reader of the message would end its text there
};

// Reads at most limit bytes (a longer text is refused, not cut) from path, or from standard input when path is
// "-"; line ends become CR. Only plain files are opened: a FIFO or device would never end.
[[nodiscard]] PostTextStatus readPostText(const std::string& path, size_t limit, PostText& result);
