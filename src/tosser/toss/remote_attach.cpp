/*
 * Tests file attaches from other systems against what really lies in the inbound directory.
 * checkRemoteAttach first takes the send actions out of the text and then has the subject checked
 * word by word. A refused message is still tossed with its subject; it loses the attach bit.
 */
#include "tosser/toss/remote_attach.h"

#include <sys/stat.h>

#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "platform/paths.h"

namespace {

// A plain name inside the directory: besides what makes a path, no ':' (drive or stream names), no leading '.'
// (".", ".." and hidden files) and no control bytes.
bool isInboundFileName(std::string_view name) {
    if (name.empty() || name.front() == '.' || !isBareName(name) || name.find(':') != std::string_view::npos)
        return false;
    // The cast is needed where char is signed: a byte from 0x80 up would be negative there and
    // count as a control byte.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

bool isRegularFile(const std::string& path) {
    // lstat does not follow symbolic links, so a link is refused even when it leads to a regular
    // file.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool attachNamesInbound(std::string_view subject, const std::string& inboundDir) {
    bool any = false;
    size_t at = 0;
    while (at < subject.size()) {
        // After the last word find returns npos, which min turns into the subject's length. "A.ZIP
        // B.ZIP" gives the ranges 0 to 5 and 6 to 11, then at becomes 12 and the loop ends.
        const size_t end = std::min(subject.find(' ', at), subject.size());
        const std::string_view name = subject.substr(at, end - at);
        // Blanks in a row give empty words, which are skipped; a subject of blanks alone leaves
        // any false and is refused.
        if (!name.empty()) {
            if (!isInboundFileName(name) || !isRegularFile(joinPath(inboundDir, std::string(name)))) return false;
            any = true;
        }
        at = end + 1;
    }
    return any;
}

void dropSendActions(std::string& text) {
    const std::string_view kFlags =
        "\x01"
        "FLAGS";
    size_t line = 0;
    while (line < text.size()) {
        size_t end = text.find('\r', line);
        if (end == std::string::npos) end = text.size();
        if (std::string_view(text).substr(line, end - line).starts_with(kFlags)) {
            // The line is rebuilt from its tag and the words that stay: "FLAGS KFS DIR" after the
            // control byte becomes "FLAGS DIR". The comparison is case-sensitive.
            std::string kept(text, line, kFlags.size());
            size_t at = line + kFlags.size();
            while (at < end) {
                while (at < end && text[at] == ' ') ++at;
                size_t stop = at;
                while (stop < end && text[stop] != ' ') ++stop;
                const std::string_view word(text.data() + at, stop - at);
                if (!word.empty() && word != "KFS" && word != "TFS") kept += " " + std::string(word);
                at = stop;
            }
            text.replace(line, end - line, kept);
            // The replacement changed the line's length, so the end is computed anew; with the old
            // one the scan could land inside a later line and miss its FLAGS tag.
            end = line + kept.size();
        }
        line = end + 1;
    }
}

bool checkRemoteAttach(MessageRecord& message, const std::string& inboundDir) {
    if ((message.attribute & kAttrFileAttached) == 0) return false;
    // Done before the subject is tested, so an accepted attach loses KFS and TFS as well.
    dropSendActions(message.text);
    if (attachNamesInbound(message.subject.view(), inboundDir)) return false;
    message.attribute &= static_cast<uint16_t>(~kAttrFileAttached);
    logPrintf(LOG_ALWAYS, "File attach with path refused: \"%s\" from %s",
              printableText(message.subject.view()).c_str(), formatAddress(message.origin).c_str());
    return true;
}
