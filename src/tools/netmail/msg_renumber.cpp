#include "tools/netmail/msg_renumber.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "common/text/wildcard.h"
#include "msgbase/msg/msg_files.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

namespace {

constexpr std::string_view kLastRead = "lastread";
// The new "lastread" while the renames it belongs to are done.
constexpr std::string_view kPendingLastRead = "lastread.new";
// One number per reader: a file far larger than any user list is left alone rather than read into memory.
constexpr int64_t kMaxLastReadBytes = 1 << 20;

// The listed messages' numbers; none when the directory cannot be read.
std::optional<std::vector<unsigned>> collectNumbers(const std::string& dir, std::vector<MsgEntry>& entries) {
    MsgListing listing = listMsgFiles(dir, kMsgExtension);
    if (listing.error != 0) {
        logPrintf(LOG_ALWAYS, "Can't read directory %s: %s", printableText(dir).c_str(), std::strerror(listing.error));
        return std::nullopt;
    }
    for (const std::string& name : listing.tooHigh)
        logPrintf(LOG_ALWAYS, "%s is not renumbered: message numbers end at 65535", printableText(name).c_str());
    if (listing.entries.size() > kMaxRenumbered) listing.entries.resize(kMaxRenumbered);
    entries = std::move(listing.entries);
    std::vector<unsigned> numbers;
    numbers.reserve(entries.size());
    for (const MsgEntry& entry : entries) numbers.push_back(entry.number);
    return numbers;
}

// Each value v becomes 1 + the count of numbers below v; an odd last byte stays.
std::string mappedLastRead(std::string bytes, std::span<const unsigned> numbers) {
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const unsigned v = static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
        const auto below = static_cast<unsigned>(std::lower_bound(numbers.begin(), numbers.end(), v) - numbers.begin());
        const unsigned mapped = std::min(1u + below, 0xFFFFu);
        bytes[at] = static_cast<char>(mapped & 0xFF);
        bytes[at + 1] = static_cast<char>(mapped >> 8);
    }
    return bytes;
}

std::optional<std::string> readLastRead(const std::string& path) {
    const int64_t size = fileSize(path);
    if (size > kMaxLastReadBytes) {
        logPrintf(LOG_ALWAYS, "%s is too large to be renumbered", printableText(path).c_str());
        return std::nullopt;
    }
    File file;
    std::string bytes(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
    if (!file.open(path, kOpenRead | kOpenRegularOnly) || !file.readFully(bytes.data(), bytes.size()))
        return std::nullopt;
    return bytes;
}

// The new "lastread" put beside the old one; false when there is nothing to change or it cannot be written.
bool prepareLastRead(const std::string& dir, std::span<const unsigned> numbers) {
    const std::optional<std::string> path = findExisting(dir, kLastRead);
    if (!path) return false;
    const std::optional<std::string> bytes = readLastRead(*path);
    if (!bytes) return false;
    const std::string mapped = mappedLastRead(*bytes, numbers);
    if (mapped == *bytes) return false;
    if (replaceFileAtomic(joinPath(dir, kPendingLastRead), mapped)) return true;
    logPrintf(LOG_ALWAYS, "Can't write %s", printableText(joinPath(dir, kPendingLastRead)).c_str());
    return false;
}

bool installLastRead(const std::string& dir) {
    const std::string pending = joinPath(dir, kPendingLastRead);
    const std::string target = resolveExisting(dir, kLastRead);
    if (renameReplacing(pending, target)) return true;
    logPrintf(LOG_ALWAYS, "Can't rename %s", printableText(pending).c_str());
    return false;
}

unsigned renameInOrder(const std::string& dir, std::span<const MsgEntry> entries) {
    unsigned renamed = 0;
    for (size_t k = 1; k <= entries.size(); ++k) {
        const MsgEntry& entry = entries[k - 1];
        if (entry.number == k) continue;
        // A target still taken (a file that could not move) makes this one stay: nothing is renamed over another.
        if (!renameNoReplace(entry.path, msgFilePath(dir, static_cast<unsigned>(k), kMsgExtension))) continue;
        std::printf("\r- Renumbering messages: %u -> %u", entry.number, static_cast<unsigned>(k));
        ++renamed;
    }
    if (renamed) std::putchar('\n');
    std::fflush(stdout);
    return renamed;
}

}  // namespace

RenumberResult renumberMsgDirectory(const std::string& dir) {
    // The pieces of a write of the new "lastread" that a stopped run left.
    (void)deleteMatching(dir, [](std::string_view name) { return matchFileMask("lastread.new.tmp*", name); });
    std::vector<MsgEntry> entries;
    // Unread, the directory keeps its files and "lastread" as they are: mapping against no messages would put
    // every reader back to the start.
    const std::optional<std::vector<unsigned>> numbers = collectNumbers(dir, entries);
    RenumberResult result;
    if (!numbers) return result;
    const bool pending = isRegularFile(joinPath(dir, kPendingLastRead)) || prepareLastRead(dir, *numbers);
    result.renamed = renameInOrder(dir, entries);
    if (pending) result.lastReadChanged = installLastRead(dir);
    return result;
}
