/*
 * Prints the statistics of a Hudson base from two sources: the header file, read from front to end
 * and tallied into one struct, and the text file, of which only the size is taken. The other
 * message and record figures are differences of these, so active, inbound and unused have no
 * counters of their own. A header or text file that can't be opened, read or measured ends the run
 * before any figure is printed.
 */
#include <cstdio>
#include <new>
#include <vector>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/text/size_text.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_files.h"
#include "platform/disk_space.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "tools/sort_stat/hudson_only.h"
#include "tools/sort_stat/sort_stat_commands.h"
#include "tools/tool_switches.h"
#include "tools/tools_run.h"

namespace {

// Counted in headers, not bytes; one buffer of this many is reused for each read.
constexpr size_t kHeaderChunk = 6144;

struct HeaderCounts {
    uint32_t total = 0;
    uint32_t deleted = 0;
    uint32_t local = 0;  // active ones only
    // Sums only messages that are not deleted, so the text of deleted ones turns up under "Not
    // used".
    uint32_t usedRecords = 0;
    // The number range takes in deleted messages as well, and both ends stay 0 when there are no
    // headers.
    uint16_t lowest = 0;
    uint16_t highest = 0;
};

HeaderCounts countHeaders(const HudsonBase& base) {
    File file;
    if (!file.open(hudsonFileName(base, kHudsonHeaderName, HudsonFiles::real), kOpenRead))
        fatalExit(kExitFileError, "Can't open MsgHdr.bbs for reading");
    std::vector<HudsonHeader> chunk;
    try {
        chunk.resize(kHeaderChunk);
    } catch (const std::bad_alloc&) {
        fatalExit(kExitResources, "Not enough free memory");
    }
    HeaderCounts c;
    for (;;) {
        const ssize_t got = file.read(chunk.data(), chunk.size() * sizeof(HudsonHeader));
        if (got < 0) fatalExit(kExitFileError, "Can't open MsgHdr.bbs for reading");
        // The division drops an incomplete header at the end of what was read.
        const auto headers = static_cast<size_t>(got) / sizeof(HudsonHeader);
        for (size_t i = 0; i < headers; ++i) {
            const HudsonHeader& h = chunk[i];
            const auto number = static_cast<uint16_t>(h.msgNum);
            // A total of 0 marks the first header, which sets both ends; without that test the
            // initial 0 would stay the lowest. Numbers 7, 3, 9 give 3 and 9.
            if (c.total == 0 || number < c.lowest) c.lowest = number;
            if (c.total == 0 || number > c.highest) c.highest = number;
            ++c.total;
            if (h.msgAttr & kHudsonDeleted) {
                ++c.deleted;
                continue;
            }
            if (h.msgAttr & kHudsonLocal) ++c.local;
            c.usedRecords += h.numRecs;
        }
        // A chunk that isn't filled is taken as the end. When the file holds exactly one full
        // chunk, a second read yields 0 headers and ends the loop.
        if (headers < chunk.size()) break;
    }
    return c;
}

// Rounds down, so 1 of 3 is 33 and the shares of a group may add up to 99. The product is formed
// in 64 bits because part * 100 can exceed 32, and a whole of 0 is divided as 1, which gives 0%
// for an empty base.
unsigned percent(uint32_t part, uint32_t whole) {
    return static_cast<unsigned>(uint64_t{part} * 100 / (whole == 0 ? 1 : whole));
}

void group() { std::puts(""); }

}  // namespace

int statCommand(ToolsRun& tools, int argc, char** argv) {
    (void)parseToolSwitches(argc, argv, 0);
    writeRunHeader(0);
    refuseWithoutHudsonBoards(tools, "Stat");
    HudsonBase base(tools.run.config, tools.run.state.startTime);
    base.setSharing(BaseSharing::off);
    std::puts("Analyzing the message base...");
    const HeaderCounts c = countHeaders(base);
    const int64_t textBytes = fileSize(hudsonFileName(base, kHudsonTextName, HudsonFiles::real));
    // An empty text file ends the run just as one that can't be measured.
    if (textBytes <= 0) fatalExit(kExitFileError, "File status request error");
    const auto records = static_cast<uint32_t>(textBytes / static_cast<int64_t>(sizeof(HudsonTextRecord)));
    const uint32_t active = c.total - c.deleted;
    // Can't drop below zero, since local counts active messages only: 10 in total, 2 deleted and 3
    // local give 8 active and 5 inbound.
    const uint32_t inbound = active - c.local;
    // Headers may claim more records than the text file holds; the unsigned difference would then
    // wrap round, so it is held at 0.
    const uint32_t unused = records > c.usedRecords ? records - c.usedRecords : 0;

    group();
    logPrintf(LOG_STATS, "Messages are numbered from %u to %u", unsigned{c.lowest}, unsigned{c.highest});
    group();
    logPrintf(LOG_STATS, "Total messages : %5u", c.total);
    logPrintf(LOG_STATS, "* Deleted      : %5u  (%3u%%)", c.deleted, percent(c.deleted, c.total));
    logPrintf(LOG_STATS, "* Active       : %5u  (%3u%%)", active, percent(active, c.total));
    logPrintf(LOG_STATS, "  - Inbound    : %5u  (%3u%%)", inbound, percent(inbound, active));
    logPrintf(LOG_STATS, "  - Local      : %5u  (%3u%%)", c.local, percent(c.local, active));
    group();
    logPrintf(LOG_STATS, "MSGTXT records : %5u", records);
    logPrintf(LOG_STATS, "* Used         : %5u  (%3u%%)", c.usedRecords, percent(c.usedRecords, records));
    logPrintf(LOG_STATS, "* Not used     : %5u  (%3u%%)", unused, percent(unused, records));
    group();
    // Calculated from the counts, not from file sizes: 10 records and 3 messages give 2560 + 678 +
    // 406 = 3644. Deleted messages are included.
    const uint64_t baseBytes = uint64_t{records} * 256 + uint64_t{c.total} * 226 + 406;
    logPrintf(LOG_STATS, "Message base   : %9llu bytes", static_cast<unsigned long long>(baseBytes));
    const std::string dir = hudsonDirectory(base);
    logPrintf(LOG_STATS, "Disk space     : %9s bytes free on message base drive",
              sizeText(diskFree(dir.empty() ? "." : dir)).c_str());
    return kExitOk;
}
