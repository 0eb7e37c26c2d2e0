/*
 * Brings a left-over temporary set back to its last commit, and clears away what a finished merge
 * left behind. The trim takes the message count from the temporary msginfo, works out from the
 * headers how far the committed text reaches, and cuts the header, index, to-index and text files
 * to those sizes; msginfo itself is only read. When the header file is missing, hudsonOpenWrite
 * runs the removal first and the trim then finds nothing to do.
 */
#include "msgbase/hudson/hudson_temporary.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_writer_state.h"
#include "platform/file_ops.h"

namespace {

// A file at or under the limit is left alone, so truncate never lengthens one with zeros. Ten
// HudsonIndex records of 3 bytes give a limit of 30.
template <typename Record>
bool cutBeyond(const std::string& path, uint32_t records) {
    const int64_t limit = static_cast<int64_t>(records) * static_cast<int64_t>(sizeof(Record));
    const int64_t size = fileSize(path);
    if (size <= limit) return true;
    File file;
    return file.open(path, kOpenWrite) && file.truncate(limit) && file.close();
}

}  // namespace

int hudsonTrimTemporary(const HudsonBase& base) {
    const std::string headerPath = hudsonFileName(base, kHudsonHeaderName, HudsonFiles::temporaryWhenSharing);
    File header;
    if (!header.open(headerPath, kOpenRead)) return 0;  // nothing left over
    // The temporary set is numbered from 1 without gaps, so HighMsg is the committed header count.
    const HudsonInfo info = readHudsonInfo(hudsonFileName(base, kHudsonInfoName, HudsonFiles::temporaryWhenSharing));
    const uint32_t onDisk = static_cast<uint32_t>(openFileSize(header) / static_cast<int64_t>(sizeof(HudsonHeader)));
    // If msginfo counts more than the file holds, the smaller number wins, or the loop below would
    // read past the end and fail: highMsg 120 with 100 whole headers gives 100.
    const uint32_t committed = std::min<uint32_t>(info.highMsg, onDisk);

    // Text was appended in message order, but a sort may have reordered the headers: take the furthest end.
    uint32_t textEnd = 0;
    std::vector<HudsonHeader> chunk(kHudsonHeaderBuffer);
    for (uint32_t at = 0; at < committed; at += kHudsonHeaderBuffer) {
        const uint32_t n = std::min<uint32_t>(kHudsonHeaderBuffer, committed - at);
        if (!header.readFullyAt(chunk.data(), n * sizeof(HudsonHeader), int64_t{at} * int64_t{sizeof(HudsonHeader)}))
            return 1;
        // The sum is one past the message's last text record: startRec 40 with numRecs 3 ends at
        // 43.
        for (uint32_t i = 0; i < n; ++i)
            textEnd = std::max<uint32_t>(textEnd, uint32_t{chunk[i].startRec} + chunk[i].numRecs);
    }
    static_cast<void>(header.close());  // read only
    // The first failed cut stops the chain. A later trim gets the same limits again, since the
    // committed headers are still there to be read.
    const bool ok =
        cutBeyond<HudsonHeader>(headerPath, committed) &&
        cutBeyond<HudsonIndex>(hudsonFileName(base, kHudsonIndexName, HudsonFiles::temporaryWhenSharing), committed) &&
        cutBeyond<HudsonToIndex>(hudsonFileName(base, kHudsonToIndexName, HudsonFiles::temporaryWhenSharing),
                                 committed) &&
        cutBeyond<HudsonTextRecord>(hudsonFileName(base, kHudsonTextName, HudsonFiles::temporaryWhenSharing), textEnd);
    return ok ? 0 : 1;
}

std::string hudsonMergeJournalPath(const HudsonBase& base) { return hudsonDirectory(base) + kHudsonMergeJournalName; }

bool hudsonRemoveMergedSet(const HudsonBase& base) {
    for (const std::string_view name : {kHudsonInfoName, kHudsonTextName, kHudsonIndexName, kHudsonToIndexName})
        if (!deleteFileIfPresent(hudsonFileName(base, name, HudsonFiles::temporaryWhenSharing))) return false;
    // The journal goes last: if a deletion above fails, it is still there when the removal is
    // tried again.
    return deleteFileIfPresent(hudsonMergeJournalPath(base)).ok();
}
