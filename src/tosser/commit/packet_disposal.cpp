/*
 * Gets a committed inbound packet out of the way, by deleting it or by moving it to the backup
 * directory under a name that is still free. If no move succeeds, the packet is renamed where it
 * is. The outcome goes only to the log, so callers carry on either way.
 */
#include "tosser/commit/packet_disposal.h"

#include <cerrno>
#include <cstdio>

#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

namespace {

constexpr uint16_t kDisposalLog = LOG_INBOUND | LOG_PKTINFO | LOG_PACK;

// The backup name actually used, or empty when every candidate was taken or the move failed.
std::string moveToBackup(const std::string& path, const std::string& backupDir) {
    const std::string target = joinPath(backupDir, fileNamePart(path));
    Status moved = renameNoReplace(path, target);
    if (moved) return target;
    // Only a taken name leads to another try; any other error ends the search at once. The
    // suffixes run from ~00 to ~98: n = 7 gives ~07 and n = 12 gives ~12.
    for (int n = 0; n <= 98 && moved.errorNumber() == EEXIST; ++n) {
        const std::string suffix = (n < 10 ? "~0" : "~") + std::to_string(n);
        moved = renameNoReplace(path, target + suffix);
        if (moved) return target + suffix;
    }
    return {};
}

}  // namespace

void disposePacket(const std::string& path, const std::string& backupDir) {
    const std::string shown = printableText(path);
    if (backupDir.empty()) {
        if (deleteFile(path))
            logPrintf(kDisposalLog, "Deleted: %s", shown.c_str());
        else
            logPrintf(kDisposalLog, "Delete Failed! %s", shown.c_str());
        return;
    }
    const std::string moved = moveToBackup(path, backupDir);
    if (!moved.empty()) {
        logPrintf(kDisposalLog, "Moved to backup: %s -> %s", shown.c_str(), printableText(moved).c_str());
        return;
    }
    const std::string target = joinPath(backupDir, fileNamePart(path));
    logPrintf(kDisposalLog, "Backup Failed! %s -> %s", shown.c_str(), printableText(target).c_str());
    // An earlier file with this name is not overwritten: the rename then fails and the packet
    // keeps its own name.
    const std::string failed = path + ".backup_failed";
    if (renameNoReplace(path, failed))
        logPrintf(kDisposalLog, "Renamed: %s -> %s", shown.c_str(), printableText(failed).c_str());
    else
        logPrintf(kDisposalLog, "Rename Failed! %s -> %s", shown.c_str(), printableText(failed).c_str());
}
