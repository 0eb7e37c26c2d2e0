/*
 * Edits message texts in place by their CR line ends and strips reply markers from subjects. The
 * two clean-up passes compact within the same string: each character read writes at most one, so
 * the write index never overtakes the reading, and the final resize cuts the leftover tail.
 */
#include "common/message/message_lines.h"

#include "common/text/text_compare.h"

void deleteFirstLine(std::string& text, size_t position) {
    if (position >= text.size()) return;
    size_t cr = text.find('\r', position);
    if (cr == std::string::npos) {
        text.erase(position);
        return;
    }
    size_t end = cr + 1;
    if (end < text.size() && text[end] == '\n') ++end;
    text.erase(position, end - position);
}

size_t insertAfterLines(std::string& text, std::string_view insertion, size_t n) {
    size_t pos = 0;
    for (size_t i = 0; i < n && pos < text.size(); ++i) {
        size_t cr = text.find('\r', pos);
        if (cr == std::string::npos) {
            pos = text.size();
            break;
        }
        // Blank lines go with the line before them: with "a\r\r\rb" and n = 1 the insertion lands
        // before b.
        pos = text.find_first_not_of("\r\n", cr);
        if (pos == std::string::npos) pos = text.size();
    }
    return insertText(text, pos, insertion);
}

std::string_view stripReplyPrefix(std::string_view subject) {
    // Markers can be stacked: "Re: (R) Hi" loses one per round and leaves "Hi".
    for (;;) {
        size_t blanks = subject.find_first_not_of(' ');
        subject.remove_prefix(blanks == std::string_view::npos ? subject.size() : blanks);
        if (compareNoCaseN(subject, "RE:", 3) == 0 || compareNoCaseN(subject, "(R)", 3) == 0)
            subject.remove_prefix(3);
        else
            return subject;
    }
}

void convertLineFeeds(std::string& text) {
    size_t out = 0;
    char previous = '\0';  // as read: an LF made into a CR does not make the next LF one after a CR
    for (char c : text) {
        const bool afterCr = previous == '\r' || previous == kSoftCr;
        previous = c;
        if (c == '\n') {
            if (!afterCr) text[out++] = '\r';
            continue;
        }
        text[out++] = c;
    }
    text.resize(out);
}

void removeSoftCr(std::string& text) {
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == kSoftCr) {
            // The CR itself is copied on the next round, so this pair leaves two CRs.
            if (i + 1 < text.size() && text[i + 1] == '\r') text[out++] = '\r';
            continue;
        }
        text[out++] = c;
    }
    text.resize(out);
}

void cleanText(std::string& text, TextCleanUps cleanUps) {
    // Line feeds go first, while a soft CR still marks its LF as part of the pair: "a\x8d\nb"
    // becomes "ab", but in the other order the LF would turn into a hard CR.
    if (cleanUps.removeLf) convertLineFeeds(text);
    if (cleanUps.removeSoftCr) removeSoftCr(text);
}

bool onlyKludges(std::string_view text) {
    bool lineStart = true;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            lineStart = true;
            continue;
        }
        // Only a line's first character decides.
        if (lineStart && c != '\x01') return false;
        lineStart = false;
    }
    return true;
}
