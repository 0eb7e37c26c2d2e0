/*
 * Turns a staged file into one journal line and back, and gives the working file its real name.
 * The line carries the target's identity along with both paths, so that applyStagedFile can
 * compare a decoded entry with what stands under the real name by then.
 */
#include "msgbase/msg/staged_file.h"

#include <cinttypes>
#include <cstdio>

#include "common/text/string_printf.h"

namespace {

constexpr FileIdentity kAbsent{};

}  // namespace

std::string encodeStagedFile(const StagedFile& s) {
    const FileIdentity& t = s.target ? *s.target : kAbsent;
    // The length of from stands before the paths because they follow with nothing between them:
    // from "ab" and to "cd" end the line as "2 abcd".
    return stringPrintf("R %d %" PRIu64 " %" PRId64 " %" PRId64 " %" PRId64 " %zu ", s.target ? 1 : 0, t.inode,
                        t.changeSeconds, t.changeNanoseconds, t.size, s.from.size()) +
           s.from + s.to;
}

bool decodeStagedFile(std::string_view text, StagedFile& s) {
    const std::string line(text);
    int present = 0;
    FileIdentity t;
    size_t fromChars = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), "R %d %" SCNu64 " %" SCNd64 " %" SCNd64 " %" SCNd64 " %zu %n", &present, &t.inode,
                    &t.changeSeconds, &t.changeNanoseconds, &t.size, &fromChars, &used) != 6 ||
        used == 0)
        return false;
    const std::string_view paths = std::string_view(line).substr(static_cast<size_t>(used));
    // A length equal to what is left would leave no name to rename to.
    if (fromChars == 0 || fromChars >= paths.size()) return false;
    s.from = std::string(paths.substr(0, fromChars));
    s.to = std::string(paths.substr(fromChars));
    s.target = present ? std::optional<FileIdentity>(t) : std::nullopt;
    return true;
}

StagedResult applyStagedFile(const StagedFile& s) {
    if (fileSize(s.from) < 0) return StagedResult::done;
    if (fileIdentity(s.to) != s.target) {
        static_cast<void>(deleteFile(s.from));
        return StagedResult::done;
    }
    if (!renameReplacing(s.from, s.to)) return StagedResult::failed;
    // The rename is done by now, so a failed directory sync is not reported as failed: another try
    // would find from gone.
    static_cast<void>(syncDirectoryOf(s.to));
    return StagedResult::done;
}
