/*
 * Converts a stored text in two passes. The first brings the line ends to LF, the second goes line
 * by line and drops or marks the kludge lines. The order matters, because a kludge is recognised
 * only by the first character of a line.
 */
#include "tools/export/export_text.h"

namespace {

constexpr char kSoftCr = '\x8D';
constexpr char kKludge = '\x01';

}  // namespace

std::string exportText(std::string_view stored, ExportKludges kludges) {
    std::string lines;
    lines.reserve(stored.size());
    for (size_t n = 0; n < stored.size(); ++n) {
        // A soft CR ends a line just as a plain CR does.
        const char c = stored[n] == kSoftCr ? '\r' : stored[n];
        if (c != '\r') {
            // "A", CR, CR, LF, "B" becomes "A", LF, LF, "B": the first CR turns into an LF, the
            // second goes because its LF follows.
            lines += c;
        } else if (n + 1 >= stored.size() || stored[n + 1] != '\n') {
            lines += '\n';  // a CR before an LF goes: the LF ends the line
        }
    }
    std::string out;
    out.reserve(lines.size());
    for (size_t at = 0; at < lines.size();) {
        const size_t end = lines.find('\n', at);
        if (lines[at] == kKludge && kludges == ExportKludges::dropped) {
            if (end == std::string::npos) break;  // a kludge line without its end ends the text
            at = end + 1;
            continue;
        }
        // stop lies past the LF, so a line is copied with its end; a last line without one runs to
        // the end of the text.
        const size_t stop = end == std::string::npos ? lines.size() : end + 1;
        if (lines[at] == kKludge) {
            out += '@';
            // The copy starts after the kludge character, whose place the "@" has taken.
            out.append(lines, at + 1, stop - at - 1);
        } else {
            out.append(lines, at, stop - at);
        }
        at = stop;
    }
    return out;
}
