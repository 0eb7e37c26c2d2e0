/*
 * Builds an index of the Hudson boards by number, from the areas, then the netmail boards, then
 * the special boards. Each of them goes through claim(), which overwrites the name and counts the
 * use, so the last one to claim a number names it.
 */
#include "tools/board_table.h"

#include "common/text/string_printf.h"
#include "config/config_record.h"
#include "config/records/record_file.h"

namespace {

BoardEntry& claim(BoardTable& table, unsigned board, std::string name) {
    BoardEntry& entry = table[board];
    entry.name = std::move(name);
    ++entry.uses;
    return entry;
}

}  // namespace

bool fillBoardTable(BoardTable& table, RecordFile& areas, const ConfigRecord& cfg) {
    // The table must start empty because claim() adds to the uses already there.
    table = {};
    for (size_t n = 0; n < areas.recordCount(); ++n) {
        if (!areas.readRecord(n)) return false;
        const AreaRecord& area = areas.areaRecord();
        // A JAM area claims no Hudson board, even when its record has a board number.
        if (area.board < 1 || area.board >= kBoardCount || !area.jamBase.view().empty()) continue;
        BoardEntry& entry = claim(table, area.board, std::string(area.areaName.view()));
        entry.aka = static_cast<uint8_t>(area.originAka);
        entry.options = area.options;
        entry.daysOld = area.daysOld;
        entry.daysRcvd = area.daysRcvd;
        entry.maxMsgs = area.maxMsgs;
    }
    // Counts down so that the lowest AKA claims last: if AKAs 0 and 3 share board 7, the entry
    // ends as "@netm" with the settings of AKA 0 and uses 2.
    for (int aka = kAkaCount - 1; aka >= 0; --aka) {
        const unsigned board = cfg.netmailBoard[aka];
        if (board < 1 || board >= kBoardCount) continue;
        BoardEntry& entry = claim(table, board, aka == 0 ? std::string("@netm") : stringPrintf("@net%d", aka));
        entry.aka = static_cast<uint8_t>(aka);
        entry.options = cfg.netBoardOptions[aka];
        entry.daysOld = cfg.netBoardDaysOld[aka];
        entry.daysRcvd = cfg.netBoardDaysRcvd[aka];
        entry.maxMsgs = cfg.netBoardMsgs[aka];
    }
    const std::pair<unsigned, const char*> special[] = {
        {cfg.badBoard, "@bad"}, {cfg.dupBoard, "@dup"}, {cfg.recoveryBoard, "@rec"}};
    // Only name and uses change here. The AKA and the limits stay 0, or stay those of an area or
    // netmail board that claimed the number before.
    for (const auto& [board, name] : special)
        if (board >= 1 && board < kBoardCount) claim(table, board, name);
    return true;
}
