/*
 * Runs one maintenance pass over a Hudson message base and swaps the result in for the old files.
 * A single MaintState is handed from step to step: the analysis fills in messages, used text
 * records and counts, and the report, numbering, space check and writing then work from them, so
 * the steps can't be reordered freely. Leftovers of an earlier run are settled first, and the
 * msginfo lock is held from before the headers are analysed until the swap is done. New contents
 * go to work files, and errors on the way end the program through fatalExit.
 */
#include "msgbase/hudson_maint/hudson_maint.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "config/config_record.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_lock.h"
#include "msgbase/hudson_maint/hudson_maint_state.h"
#include "msgbase/hudson_maint/hudson_maint_work.h"
#include "msgbase/hudson_sort/hudson_sorted_files.h"
#include "platform/directory.h"
#include "platform/disk_space.h"
#include "platform/file_ops.h"

namespace {

// Signed 64-bit, so that products with record counts are not computed in 32 bits and the saving
// logged at the end may come out negative.
constexpr int64_t kHeaderBytes =
    static_cast<int64_t>(sizeof(HudsonHeader) + sizeof(HudsonIndex) + sizeof(HudsonToIndex));  // 226 a message
constexpr int64_t kTextBytes = sizeof(HudsonTextRecord);

// The first record of lastread.bbs: the SysOp's.
void readSysopLastread(MaintState& state) {
    // Failure here costs only a warning: the pass goes on with whatever sysopLastread held before.
    const std::string path = resolveExisting(state.baseDir, "lastread.bbs");
    File file;
    if (!file.open(path, kOpenRead)) {
        logPrintf(LOG_ALWAYS, "Warning: can't open file: %s", path.c_str());
        return;
    }
    // Read into a local array first, so a file shorter than one full record leaves the state
    // untouched instead of half filled.
    std::array<uint16_t, kHudsonBoards> numbers{};
    if (!file.readFully(numbers.data(), sizeof numbers)) {
        logPrintf(LOG_ALWAYS, "Warning: can't read file: %s", path.c_str());
        return;
    }
    state.sysopLastread = numbers;
}

void report(const MaintState& state) {
    const MaintCounts& c = state.counts;
    // Counts passed through this helper are logged only when they are not zero.
    const auto line = [](unsigned count, const char* format) {
        if (count != 0) logPrintf(LOG_STATS, format, count);
    };
    if (state.has(hudson_maint::kUndelete))
        line(c.undeleted, "Undeleted   : %u msgs");
    else if (!state.has(hudson_maint::kDeleteBoard))
        line(c.alreadyDeleted, "Already del.: %u msgs");
    line(c.crosslinked, "Crosslinked : %u msgs (fixed)");
    // Not sent through the helper because the "(fixed)" suffix depends on the bad-dates switch.
    if (c.badBoard != 0)
        logPrintf(LOG_STATS, "Bad board # : %u msgs%s", c.badBoard,
                  state.has(hudson_maint::kBadDates) ? " (fixed)" : "");
    line(c.badDates, "Bad dates   : %u msgs (fixed)");
    line(c.badTextLength, "Bad txt len : %u msgs (fixed)");
    // Logged even at zero, as is the deleted count below. The wording depends on whether a
    // recovery board is set.
    if (state.has(hudson_maint::kRecover))
        logPrintf(LOG_STATS, state.recoveryBoard() ? "Recovered   : %u msgs" : "Recov'd/del : %u msgs", c.recovered);
    if (state.has(hudson_maint::kPurge) || state.has(hudson_maint::kDeleteBoard))
        logPrintf(LOG_STATS, "Deleted     : %u msgs", c.deleted);
}

// Packing needs room for the new files beside the old ones; /O goes on anyway (the old base stays whole when
// the disk fills, as it does for any failed write).
void checkSpace(const MaintState& state) {
    // Relies on the valid and textUsed marks of the analysis, so it must come after it.
    if (!state.has(hudson_maint::kPack) || state.has(hudson_maint::kForceOverwrite)) return;
    int64_t kept = 0;
    for (const MaintMessage& m : state.messages) kept += m.valid ? 1 : 0;
    int64_t usedRecords = 0;
    for (const bool used : state.textUsed) usedRecords += used ? 1 : 0;
    // For example, 1000 valid messages using 3000 text records of 256 bytes need 226000 + 768000 =
    // 994000 bytes.
    const uint64_t needed = static_cast<uint64_t>(kept * kHeaderBytes + usedRecords * kTextBytes);
    // An empty base directory means the current one, which diskFree is given as ".".
    if (diskFree(state.baseDir.empty() ? std::string(".") : state.baseDir) >= needed) return;
    if (!state.has(hudson_maint::kOverwriteWhenShort))
        fatalExit(kExitFileError, "Not enough disk space available to pack the message base");
}

}  // namespace

// The HudsonBase serves only to build the file names here. A size above zero in either file is
// enough.
bool hudsonBasePresent(const ConfigRecord& config) {
    HudsonBase base(config, 0);
    return fileSize(hudsonFileName(base, kHudsonHeaderName, HudsonFiles::real)) > 0 ||
           fileSize(hudsonFileName(base, kHudsonTextName, HudsonFiles::real)) > 0;
}

void maintainHudson(const HudsonMaintRequest& request) {
    logMessage("Processing hudson message base", LOG_ALWAYS);
    HudsonBase base(request.config, request.startTime);
    base.setSharing(BaseSharing::off);
    base.setInfoLock(HudsonInfoLock::always);
    MaintState state(request);
    state.baseDir = hudsonDirectory(base);
    // An earlier maintenance or sort cut short is finished (or its work files removed) before the base is read.
    if (!hudsonSettleMaintenance(state.baseDir) || !hudsonFinishSort(base))
        fatalExit(kExitFileError, "Can't finish or remove the work files of an earlier maintenance");
    state.headerPath = hudsonFileName(base, kHudsonHeaderName, HudsonFiles::real);
    state.textPath = hudsonFileName(base, kHudsonTextName, HudsonFiles::real);
    readSysopLastread(state);
    const int64_t textBytes = fileSize(state.textPath);
    // A base without any text ends the run here, before the lock is taken.
    if (textBytes <= 0)
        fatalExit(kExitFileError, "File status request error", fileFailureDetail(state.textPath, errno));
    // Only whole records count: 1000 bytes give 3 records, and the 232 bytes left over are
    // ignored. The cap is applied before narrowing, so a huge file can't wrap to a small count.
    state.textRecords = static_cast<uint32_t>(std::min<int64_t>(textBytes / kTextBytes, UINT32_MAX));
    const std::string infoPath = hudsonFileName(base, kHudsonInfoName, HudsonFiles::real);
    if (fileSize(infoPath) < 0)
        fatalExit(kExitFileError, "Can't open file MsgInfo.bbs for input", fileFailureDetail(infoPath, errno));
    // A toss (or a reader) that holds the base finishes first; it keeps the base locked while it writes.
    if (hudsonLockInfo(base) != 0) fatalExit(kExitFileError, "The Hudson message base is left as it was");
    // Read only once the lock is held, so that it includes what a toss just finished has written.
    state.info = readHudsonInfo(hudsonInfoFile(base));
    // Reaching the limit is enough: with AutoRenumber at 30000, a highest message number of 30000
    // switches renumbering on.
    if (static_cast<uint16_t>(request.config.autoRenumber) <= state.info.highMsg &&
        !state.has(hudson_maint::kRenumber)) {
        // Set in the state's flags, not the request's, and before numbering, so that the later
        // steps see it, including the test for renumberUserPointers.
        state.flags |= hudson_maint::kRenumber;
        logMessage("Message base AutoRenumbering activated", LOG_ALWAYS);
    }

    analyseHudsonHeaders(state);
    // Logged before any file is replaced, so the counts appear even when a later step fails and
    // the base stays as it was.
    report(state);
    numberAndLinkHudson(state);
    // Old backups go before checkSpace measures the disk, so their space counts as free. They are
    // gone even if that check then ends the run.
    if (state.has(hudson_maint::kPack) && !state.has(hudson_maint::kForceOverwrite))
        for (const char* name : {"msghdr.bak", "msgidx.bak", "msgtoidx.bak", "msgtxt.bak", "msginfo.bak"})
            (void)deleteFileIfPresent(resolveExisting(state.baseDir, name));
    checkSpace(state);

    MaintOutput output;
    output.headers = hudsonWorkPath(state.baseDir, kHudsonHeaderName);
    output.index = hudsonWorkPath(state.baseDir, kHudsonIndexName);
    output.toIndex = hudsonWorkPath(state.baseDir, kHudsonToIndexName);
    output.info = hudsonWorkPath(state.baseDir, kHudsonInfoName);
    // Without packing there is no text work file, and the existing text file stays in place.
    if (state.has(hudson_maint::kPack)) output.text = hudsonWorkPath(state.baseDir, kHudsonTextName);
    writeHudsonWorkFiles(state, output);

    // With /P and /B the five files of the base stay as .bak.
    const ReplacedFile replaced = state.has(hudson_maint::kPack) && state.has(hudson_maint::kKeepBak)
                                      ? ReplacedFile::keptAsBak
                                      : ReplacedFile::removed;
    std::vector<HudsonWorkFile> files = {
        {output.headers, state.headerPath, replaced},
        {output.index, hudsonFileName(base, kHudsonIndexName, HudsonFiles::real), replaced},
        {output.toIndex, hudsonFileName(base, kHudsonToIndexName, HudsonFiles::real), replaced},
        {output.info, infoPath, replaced},
    };
    if (state.has(hudson_maint::kPack)) files.push_back({output.text, state.textPath, replaced});
    // Must run before the swap, while the file list can still be changed.
    if (state.has(hudson_maint::kRenumber)) renumberUserPointers(state, output, files);
    if (!hudsonReplaceWithWorkFiles(state.baseDir, files))
        fatalExit(kExitFileError, "Can't create purged/packed message files");
    // Reached only after a successful swap; a failed one has already ended the program.
    hudsonUnlockInfo(base);
    if (state.has(hudson_maint::kPack)) {
        // Counts every message analysed, valid or not. Going from 1000 messages and 4000 text
        // records to 800 and 3000 gives 1250000 - 948800 = 301200 bytes saved.
        const int64_t before = static_cast<int64_t>(state.messages.size()) * kHeaderBytes +
                               static_cast<int64_t>(state.textRecords) * kTextBytes;
        const int64_t after = int64_t{output.newHeaders} * kHeaderBytes + int64_t{output.newTextRecords} * kTextBytes;
        logPrintf(LOG_STATS, "Space saved (Hudson) : %lld bytes", static_cast<long long>(before - after));
    }
}
