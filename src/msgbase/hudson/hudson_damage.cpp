/*
 * Judges a base by arithmetic on file sizes and the counts in msginfo, and returns the first
 * mismatch as text; it changes nothing. The header file is the yardstick: its record count fixes
 * how long both index files must be and bounds the message count in msginfo. The checks build on
 * each other, so their order matters: the header count means something only once the division has
 * been shown to leave no remainder.
 */
#include "msgbase/hudson/hudson_damage.h"

#include <cinttypes>
#include <numeric>

#include "common/text/string_printf.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson_maint/hudson_maint_work.h"
#include "platform/file_ops.h"

namespace {

// A missing file counts as 0 bytes, so a base without files passes each comparison as 0 against 0.
int64_t sizeOf(const HudsonBase& base, std::string_view name) {
    const int64_t size = fileSize(hudsonFileName(base, name, HudsonFiles::real));
    return size < 0 ? 0 : size;  // missing: a new base
}

}  // namespace

std::optional<std::string> hudsonDamageOf(const HudsonBase& base) {
    // Its files are partly the old and partly the new base until the maintenance's renames are finished (the
    // writer's open finishes them; a journal still there could not be finished).
    if (fileSize(hudsonDirectory(base) + std::string(kHudsonMaintJournalName)) >= 0)
        return std::string("a maintenance run was interrupted: run TolkitW64 Maint to finish it");
    const int64_t headerBytes = sizeOf(base, kHudsonHeaderName);
    if (headerBytes % static_cast<int64_t>(sizeof(HudsonHeader)) != 0)
        return stringPrintf("msghdr.bbs of %" PRId64 " bytes is no whole number of headers", headerBytes);
    const int64_t headers = headerBytes / static_cast<int64_t>(sizeof(HudsonHeader));
    const int64_t indexBytes = sizeOf(base, kHudsonIndexName);
    // Equality is needed because each header has one entry at the same position: for 10 headers an
    // index of 27 bytes is reported just like one of 33.
    if (indexBytes != headers * static_cast<int64_t>(sizeof(HudsonIndex)))
        return stringPrintf("msgidx.bbs of %" PRId64 " bytes does not match %" PRId64 " headers", indexBytes, headers);
    const int64_t toIndexBytes = sizeOf(base, kHudsonToIndexName);
    if (toIndexBytes != headers * static_cast<int64_t>(sizeof(HudsonToIndex)))
        return stringPrintf("msgtoidx.bbs of %" PRId64 " bytes does not match %" PRId64 " headers", toIndexBytes,
                            headers);
    const int64_t textBytes = sizeOf(base, kHudsonTextName);
    if (textBytes % static_cast<int64_t>(sizeof(HudsonTextRecord)) != 0)
        return stringPrintf("msgtxt.bbs of %" PRId64 " bytes is no whole number of records", textBytes);
    const HudsonInfo info = readHudsonInfo(hudsonFileName(base, kHudsonInfoName, HudsonFiles::real));
    // More headers than counted messages are accepted, since hudsonMarkSent lowers totalMsgs for a
    // deleted message but leaves its header in place.
    if (info.totalMsgs > headers)
        return stringPrintf("msginfo.bbs counts %u messages, msghdr.bbs has %" PRId64 " headers",
                            static_cast<unsigned>(info.totalMsgs), headers);
    // Summed in 64 bits, so that the 16-bit board counts can't wrap round to a matching total.
    const int64_t boards = std::accumulate(std::begin(info.activeMsgs), std::end(info.activeMsgs), int64_t{0});
    if (boards != info.totalMsgs)
        return stringPrintf("msginfo.bbs counts %u messages, its boards %" PRId64,
                            static_cast<unsigned>(info.totalMsgs), boards);
    if (info.totalMsgs != 0 && info.lowMsg > info.highMsg)
        return stringPrintf("msginfo.bbs has lowest message %u above highest %u", static_cast<unsigned>(info.lowMsg),
                            static_cast<unsigned>(info.highMsg));
    return std::nullopt;
}
