/*
 * Shows packet progress in one of two ways. A terminal gets each text at once; otherwise the notes
 * of a message are joined, counted per distinct text when the next message or the packet end
 * arrives, and printed as one line. Both ways end in endPacket, which resets the counts for the
 * next packet.
 */
#include "common/run/console_progress.h"

#include <unistd.h>

#include <cstdio>

#include "common/text/string_printf.h"

ConsoleProgress::ConsoleProgress() : kind_(isatty(STDOUT_FILENO) ? ConsoleKind::terminal : ConsoleKind::plain) {}

void ConsoleProgress::message(unsigned number) {
    if (kind_ == ConsoleKind::terminal) {
        std::printf("\rPkt message %u -> ", number);
    } else if (number > 1) {
        // Only the next message shows that the notes of the previous one are complete; number 1
        // has none before it.
        countMessageNote();
    }
    messages_ = number;
}

void ConsoleProgress::note(std::string_view text) {
    if (kind_ == ConsoleKind::terminal)
        std::fwrite(text.data(), 1, text.size(), stdout);
    else
        messageNote_.append(text);
}

void ConsoleProgress::countMessageNote() {
    const size_t start = messageNote_.find_first_not_of(' ');
    // Leading blanks go, and a message without notes is counted as "-".
    std::string note = start == std::string::npos ? std::string("-") : messageNote_.substr(start);
    messageNote_.clear();
    // The size before the append is the index the new note will get.
    const auto [at, added] = noteIndex_.try_emplace(std::move(note), notes_.size());
    if (added)
        notes_.emplace_back(at->first, 1);
    else
        ++notes_[at->second].second;
}

void ConsoleProgress::endPacket() {
    if (kind_ == ConsoleKind::terminal) {
        std::puts("");
    } else {
        // The last message has no successor to count it.
        if (messages_ > 0) countMessageNote();
        std::string line = stringPrintf("Pkt messages: %u", messages_);
        for (size_t i = 0; i < notes_.size(); ++i)
            appendPrintf(line, "%s%s: %u", i == 0 ? " (" : ", ", notes_[i].first.c_str(), notes_[i].second);
        if (!notes_.empty()) line += ')';
        std::puts(line.c_str());
    }
    messages_ = 0;
    messageNote_.clear();
    notes_.clear();
    noteIndex_.clear();
    std::fflush(stdout);
}
