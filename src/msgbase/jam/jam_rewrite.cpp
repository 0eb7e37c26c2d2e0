#include "msgbase/jam/jam_rewrite.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "msgbase/jam/jam_base.h"
#include "msgbase/jam/jam_records.h"
#include "platform/file_ops.h"

namespace {

constexpr std::string_view kAllExtensions[] = {kJamExtLastRead, kJamExtIndex, kJamExtText, kJamExtHeader};
constexpr size_t kHeaderAt = 3;
static_assert(kAllExtensions[kHeaderAt] == kJamExtHeader);

std::string markerName(const std::string& basePath) { return jamFileName(basePath, kJamExtHeader) + ".replace"; }

// The extensions the marker lists, one a line; a marker is written whole (synced temporary, renamed).
std::vector<std::string> markerList(const std::string& marker) {
    std::string text;
    File file;
    if (file.open(marker, kOpenRead)) {
        text.resize(static_cast<size_t>(openFileSize(file)));
        if (!file.readFully(text.data(), text.size())) text.clear();
    }
    std::vector<std::string> extensions;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        for (std::string_view known : kAllExtensions)
            if (line == known) extensions.push_back(line);
    return extensions;
}

bool renameAll(const std::string& basePath, const std::vector<std::string>& extensions) {
    bool ok = true;
    for (const std::string& extension : extensions) {
        const std::string file = jamFileName(basePath, extension);
        const std::string next = jamNewFileName(file);
        if (!isRegularFile(next)) continue;  // renamed before a stop
        if (!renameReplacing(next, file)) {
            logPrintf(LOG_ALWAYS, "Can't rename %s: %s", printableText(next).c_str(), std::strerror(errno));
            ok = false;
        }
    }
    return ok && syncDirectoryOf(jamFileName(basePath, kJamExtHeader));
}

}  // namespace

std::string jamNewFileName(const std::string& file) { return file + ".new"; }

bool jamReplaceFiles(const std::string& basePath, const std::vector<std::string>& extensions) {
    std::string list;
    for (const std::string& extension : extensions) list += extension + "\n";
    const std::string marker = markerName(basePath);
    if (!syncDirectoryOf(marker) || !replaceFileAtomic(marker, list)) return false;
    if (!renameAll(basePath, extensions)) return false;
    return deleteFile(marker) && syncDirectoryOf(marker);
}

void jamRecoverRewrite(const std::string& basePath) {
    // The names resolved together: the base is opened here, often for the first time, when none of them exists.
    const std::vector<std::string> files = jamFileNames(basePath, kAllExtensions);
    const std::string marker = files[kHeaderAt] + ".replace";
    if (isRegularFile(marker)) {
        const std::vector<std::string> extensions = markerList(marker);
        logPrintf(LOG_ALWAYS, "Completing the interrupted rewrite of JAM base %s", printableText(basePath).c_str());
        if (renameAll(basePath, extensions)) (void)(deleteFile(marker) && syncDirectoryOf(marker));
        return;
    }
    for (const std::string& file : files) {
        const std::string next = jamNewFileName(file);
        struct stat status {};
        if (::lstat(next.c_str(), &status) == 0) (void)deleteFile(next);
    }
}
