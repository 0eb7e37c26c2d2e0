/*
 * Takes a list of new messages away from its writers, loads it, and later deletes it or returns
 * its entries. claimScanList renames the list to a private name and reads it there; finishScanList
 * ends that claim and needs the same kind. Between the two, the parsers turn the loaded bytes into
 * entries without touching a file. At each step entries are written to their new place before the
 * old copy is deleted, so an interruption can repeat entries but does not drop them.
 */
#include "tosser/scan/scan_lists.h"

#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/run/logging.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"

namespace {

// Appends to out and keeps what was read before a failure, so callers that ignore the result work
// with the part that could be read.
bool readAll(const std::string& path, std::string& out) {
    File file;
    if (!file.open(path, kOpenRead)) return false;
    char chunk[8192];
    for (;;) {
        const ssize_t n = file.read(chunk, sizeof chunk);
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(chunk, static_cast<size_t>(n));
    }
}

// One appending write, as the writers of the lists do it, so that lines never interleave.
bool appendToList(const std::string& listPath, std::string contents, ScanListKind kind) {
    if (contents.empty()) return true;
    // Without the line end, the next writer's line would run on from this one. Record numbers are
    // binary, where an added byte would shift all pairs behind it.
    if (kind == ScanListKind::text && contents.back() != '\n') contents.push_back('\n');
    File file;
    return file.open(listPath, kOpenWrite | kOpenCreate | kOpenAppend) &&
           file.writeFully(contents.data(), contents.size()) && file.close();
}

void logListError(const char* what, const std::string& path) {
    logPrintf(LOG_ALWAYS, "Can't %s %s [%s]", what, path.c_str(), std::strerror(errno));
}

// Entries of a copy an interrupted run left behind go back to the list, to be claimed with it.
bool putBackLeftover(const std::string& claimedPath, const std::string& listPath, ScanListKind kind) {
    std::string leftover;
    if (!readAll(claimedPath, leftover)) {
        logListError("read", claimedPath);
        return false;
    }
    if (!appendToList(listPath, std::move(leftover), kind)) {
        logListError("write", listPath);
        return false;
    }
    // A copy that is already gone counts as deleted, since its entries are in the list by now.
    return ::unlink(claimedPath.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

std::string claimedListPath(const std::string& dir, std::string_view name) { return dir + std::string(name) + ".scan"; }

ClaimedList claimScanList(const std::string& dir, std::string_view name, ScanListKind kind) {
    ClaimedList list;
    list.listPath = resolveExisting(dir, name);
    const std::string claimed = claimedListPath(dir, name);
    // This comes before the rename below, which needs the private name to be free.
    if (isRegularFile(claimed) && !putBackLeftover(claimed, list.listPath, kind)) {
        // The old copy cannot be merged: work on it as it is and leave the new list for the next run.
        list.present = true;
        list.claimedPath = claimed;
        readAll(claimed, list.contents);
        return list;
    }
    if (!isRegularFile(list.listPath)) return list;
    list.present = true;
    if (openForReadWriteError(list.listPath) != 0) {
        // claimedPath stays empty here, so finishScanList has nothing to delete or put back.
        list.readOnly = true;
        if (!readAll(list.listPath, list.contents)) logListError("read", list.listPath);
        return list;
    }
    // The rename refuses an existing target, so a private copy is not overwritten. On failure the
    // list is read in place, like one that may not be written.
    if (!renameNoReplace(list.listPath, claimed)) {
        logListError("rename", list.listPath);
        list.readOnly = true;
        readAll(list.listPath, list.contents);
        return list;
    }
    list.claimedPath = claimed;
    if (!readAll(claimed, list.contents)) logListError("read", claimed);
    return list;
}

bool finishScanList(ClaimedList& list, bool handled, ScanListKind kind) {
    if (list.claimedPath.empty()) return true;
    if (!handled && !appendToList(list.listPath, list.contents, kind)) {
        logListError("write", list.listPath);
        return false;
    }
    if (::unlink(list.claimedPath.c_str()) != 0 && errno != ENOENT) {
        logListError("delete", list.claimedPath);
        return false;
    }
    // A second call then finds no claim and returns true without touching a file.
    list.claimedPath.clear();
    return true;
}

std::vector<JamListEntry> parseEchomailJam(std::string_view text) {
    std::vector<JamListEntry> entries;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t blank = line.find(' ');
        if (blank == std::string_view::npos) break;
        JamListEntry entry;
        entry.path = std::string(line.substr(0, blank));
        // "/jam/general 17" gives the path "/jam/general" and the number 17. Text without leading
        // digits gives 0, which the JAM scan treats as naming no message.
        entry.number = static_cast<uint32_t>(std::strtoul(std::string(line.substr(blank + 1)).c_str(), nullptr, 10));
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<uint16_t> parseRecordList(std::string_view bytes) {
    std::vector<uint16_t> records;
    records.reserve(bytes.size() / 2);
    // The bytes 0x2C 0x01 give 44 + 256 = 300. The casts to uint8_t keep bytes from 0x80 upwards
    // from becoming negative and spoiling the other half.
    for (size_t at = 0; at + 1 < bytes.size(); at += 2)
        records.push_back(
            static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8));
    return records;
}
