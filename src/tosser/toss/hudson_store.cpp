#include "tosser/toss/hudson_store.h"

#include <algorithm>
#include <cerrno>

#include "common/address/ftn_address.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "config/config_record.h"
#include "config/records/area_record.h"
#include "msgbase/hudson/hudson_records.h"
#include "msgbase/hudson/hudson_writer.h"
#include "tosser/areas/area_table.h"

namespace {

// The least a packed message takes that is stored in the Hudson base: its numbers, a date of 15 characters with
// its NUL, three empty names and the "AREA:" of its text.
constexpr int64_t kLeastStoredMessage = 14 + 16 + 3 + 5;
// What a message's text may gain beyond its packet bytes: the DATE line; a Via line (a duplicate) or the TOLVO
// kludges (a bad message); and an importing area's SEEN-BY addresses, each with its share of a new line, with the
// PATH line of the own address.
constexpr int64_t kDateLine = 32;
constexpr int64_t kViaOrBadLines = 256;
constexpr int64_t kSeenByEntry = 16;
constexpr int64_t kOwnPathLine = 20;

// What a message may gain on its way into the Hudson base; nothing goes there without a board.
struct HudsonGrowth {
    bool anyBoard = false;
    int64_t perMessage = 0;
};

HudsonGrowth hudsonGrowth(const AreaTable& areas, const ConfigRecord& cfg) {
    HudsonGrowth growth;
    growth.anyBoard = cfg.badBoard != 0 || cfg.dupBoard != 0;
    int64_t seenBy = 0;
    for (const AreaEntry& area : areas.areas) {
        if (area.board == 0 || !area.jamPath.empty()) continue;
        growth.anyBoard = true;
        if (area.options & kAreaImportSeenByPath)
            seenBy = std::max(seenBy, kOwnPathLine + kSeenByEntry * (area.linkCount + kAkaCount + 1));
    }
    growth.perMessage = kDateLine + (cfg.badBoard != 0 || cfg.dupBoard != 0 ? kViaOrBadLines : 0) + seenBy;
    return growth;
}

}  // namespace

void logHudsonFull() {
    const int error = errno;
    logMessage(
        "The Hudson message base is full: purge and pack it with TolkitW64 Maint; what did not fit "
        "is tossed again by the next run",
        LOG_ALWAYS);
    errno = error;
}

int storeInHudson(HudsonBase& hudson, RunCounters& counters, MessageRecord& message, uint16_t board,
                  SeenByPath seenByPath) {
    if (const int failed = hudsonWriteMessage(hudson, message, board, seenByPath)) {
        if (failed == kHudsonFull) logHudsonFull();
        return failed;
    }
    if (board != 0) counters.hudson.add();
    return 0;
}

bool packetMayFillHudson(const HudsonBase& hudson, const AreaTable& areas, const ConfigRecord& cfg,
                         int64_t packetBytes) {
    if (!hudsonWriterOpen(hudson)) return false;
    const HudsonGrowth growth = hudsonGrowth(areas, cfg);
    if (!growth.anyBoard) return false;
    const HudsonRoom room = hudsonRoom(hudson);
    const int64_t messages = packetBytes / kLeastStoredMessage + 1;
    // A text re-wrapped into more lines (SEEN-BY, PATH) stays within twice its packet bytes; each message ends in
    // one partial record.
    const int64_t records =
        messages + (2 * packetBytes + messages * growth.perMessage) / static_cast<int64_t>(kHudsonTextRecordChars) + 1;
    return messages > int64_t{room.messages} || records > int64_t{room.textRecords};
}
