/*
 * Lets the area editor work on a netmail board by way of a temporary area record: copyNetmailBoard
 * fills it from cfg, the editor changes it, and the same function carries it back only when it
 * differs.
 */
#include "setup/area_manager/netmail_board_editor.h"

#include <cstring>
#include <vector>

#include "common/text/string_printf.h"
#include "config/records/area_record.h"
#include "setup/area_manager/area_editor.h"
#include "setup/text_config/field_tables.h"

void copyNetmailBoard(ConfigRecord& cfg, int aka, std::span<uint8_t> record, BoardCopy direction) {
    auto* config = reinterpret_cast<uint8_t*>(&cfg);
    const std::vector<StoredField>& area = areaFields(AreaLayout::area);
    for (const StoredField& board : areaFields(AreaLayout::netmailBoard, aka)) {
        for (const StoredField& f : area) {
            // Fields are paired by key and group, as their offsets may differ between the two
            // layouts; a board field without a partner is skipped.
            if (f.key != board.key || f.group != board.group) continue;
            // The narrower width keeps the copy inside both fields.
            const size_t width = std::min(f.width, board.width);
            if (direction == BoardCopy::toRecord)
                std::memcpy(record.data() + f.offset, config + board.offset, width);
            else
                std::memcpy(config + board.offset, record.data() + f.offset, width);
            break;
        }
    }
}

bool editNetmailBoard(UiContext& ui, ConfigRecord& cfg, int aka, std::function<UsedBoards()> usedBoards) {
    std::vector<uint8_t> record(areaRecordSize(kMinExportsLimit), 0);
    copyNetmailBoard(cfg, aka, record, BoardCopy::toRecord);
    areaRecordIn(record).areaName.set(aka == 0 ? std::string("Netmail Main")
                                               : stringPrintf("Netmail AKA %u", unsigned(aka)));
    // Taken after the name is set, so that the name alone doesn't count as a change.
    const std::vector<uint8_t> before = record;
    AreaEditorHooks hooks;
    hooks.usedBoards = std::move(usedBoards);
    AreaEditor editor(ui, cfg, AreaEditorMode::netmailBoard, record, kMinExportsLimit, std::move(hooks));
    editor.run(1, 2);
    if (record == before) return false;
    copyNetmailBoard(cfg, aka, record, BoardCopy::toConfig);
    return true;
}
