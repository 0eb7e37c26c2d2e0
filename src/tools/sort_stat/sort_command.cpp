/*
 * Sorts the Hudson base, by default just the messages no user has read yet. highestLastRead finds
 * the highest number read by any user, readRecords turns it into a count of index records, and
 * sortAndLinkHudson gets that count as its first record. Unfinished tosser and maintenance work is
 * dealt with before the base is read, because both can change the files the count is taken from.
 */
#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "config/config_options.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson_maint/hudson_maint_work.h"
#include "msgbase/hudson_sort/hudson_sort.h"
#include "platform/file_handle.h"
#include "tools/sort_stat/hudson_only.h"
#include "tools/sort_stat/sort_stat_commands.h"
#include "tools/tool_switches.h"
#include "tools/tools_run.h"
#include "tools/tosser_work.h"

namespace {

constexpr size_t kLastReadBoards = 200;
constexpr size_t kIndexBlock = 512;

// The highest message number any user has read, over every board of lastread.bbs; 0 without the file.
uint16_t highestLastRead(const HudsonBase& base) {
    const std::string path = hudsonFileName(base, "lastread", HudsonFiles::real);
    File file;
    if (!file.open(path, kOpenRead)) {
        logPrintf(LOG_ALWAYS, "Warning: can't open: %s", path.c_str());
        return 0;
    }
    // One record of 200 numbers, 400 bytes; a shorter read is taken as the end of the file.
    std::vector<uint16_t> record(kLastReadBoards);
    uint16_t highest = 0;
    for (;;) {
        const ssize_t got = file.read(record.data(), record.size() * sizeof(uint16_t));
        if (got <= 0) break;
        const auto values = static_cast<size_t>(got) / sizeof(uint16_t);
        highest = std::max(highest, *std::max_element(record.begin(), record.begin() + values));
        if (values < record.size()) break;
    }
    return highest;
}

// The records the users have read: those sorting must leave in place. A deleted entry is nobody's unread mail.
uint32_t readRecords(const HudsonBase& base, uint16_t highest) {
    File file;
    if (!file.open(hudsonFileName(base, kHudsonIndexName, HudsonFiles::real), kOpenRead))
        fatalExit(kExitFileError, "Can't open msgidx.bbs");
    std::vector<HudsonIndex> block;
    try {
        block.resize(kIndexBlock);
    } catch (const std::bad_alloc&) {
        fatalExit(kExitResources, "Not enough free memory");
    }
    uint32_t count = 0;
    for (;;) {
        const ssize_t got = file.read(block.data(), block.size() * sizeof(HudsonIndex));
        if (got < 0) fatalExit(kExitFileError, "Can't open msgidx.bbs");
        const auto entries = static_cast<size_t>(got) / sizeof(HudsonIndex);
        // The cast brings back numbers above 32767 that the signed field holds as negative. With
        // highest 2, the entries 1, 2, -1 and 5 give a count of 3.
        for (size_t i = 0; i < entries; ++i)
            if (block[i].msgNum == -1 || static_cast<uint16_t>(block[i].msgNum) <= highest) ++count;
        // A file that fills its last block exactly ends with one more read, which returns 0
        // entries.
        if (entries < block.size()) break;
    }
    return count;
}

}  // namespace

int sortCommand(ToolsRun& tools, int argc, char** argv) {
    const uint32_t switches = parseToolSwitches(argc, argv, switchBit('A'));
    writeRunHeader(switches);
    refuseWithoutHudsonBoards(tools, "Sort");
    if (tosserWorkLeft(tools, "Sort", TosserWork::journalsAndHudsonMerge)) return kExitFileError;
    ConfigRecord& cfg = tools.run.config;
    HudsonBase base(cfg, tools.run.state.startTime);
    base.setSharing(BaseSharing::off);  // the real files, no lock
    // A Maint cut short between its renames leaves the base half replaced: finish it before the base is read.
    if (!hudsonSettleMaintenance(hudsonDirectory(base)))
        fatalExit(kExitFileError, "Can't finish or remove the work files of an earlier maintenance");
    // /A starts at record 0 and sorts everything. Without lastread.bbs the highest number is 0, so
    // messages numbered from 1 up are not held back.
    const uint32_t first = (switches & switchBit('A')) ? 0 : readRecords(base, highestLastRead(base));
    // Turned on in the run's own configuration, so both steps are asked for whatever the options
    // there say.
    cfg.mbOptions |= kMbSortNewMessages | kMbUpdateReplyChains;
    (void)sortAndLinkHudson(base, first, HudsonSortLock::none, HudsonSortCaller::tools);
    return kExitOk;
}
