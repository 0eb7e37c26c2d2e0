/*
 * Collects the board numbers already in use, from the area records on disk and from the
 * configuration record in memory. The two sets are built separately, and a caller needs both to
 * know what is free.
 */
#include "setup/settings/board_choice.h"

#include "config/config_options.h"
#include "config/records/record_file.h"
#include "platform/directory.h"
#include "platform/file_ops.h"

namespace {

// Numbers outside 1 to kBoardCount, such as 0, are ignored.
void mark(UsedBoards& used, unsigned board) {
    if (board >= 1 && board <= kBoardCount) used.set(board);
}

}  // namespace

UsedBoards boardsOfAreas(const std::string& systemDir, unsigned maxExports) {
    UsedBoards used;
    // Opening creates a missing file; nothing is written before the user saves.
    if (fileSize(resolveExisting(systemDir, recordKindInfo(RecordFileKind::areas).fileName)) < 0) return used;
    RecordFile file;
    if (file.openRecordFile(systemDir, RecordFileKind::areas, RecordFileOptions{maxExports, true}) !=
        RecordFileStatus::ok)
        return used;
    for (size_t n = 0; n < file.recordCount(); ++n) {
        // A failed read ends the scan but keeps the boards found so far.
        if (!file.readRecord(n)) break;
        const AreaRecord& area = file.areaRecord();
        mark(used, area.board);
        mark(used, area.boardCode);
    }
    static_cast<void>(file.closeRecordFile());  // read only
    return used;
}

UsedBoards boardsTakenFor(const ConfigRecord& cfg, BoardRole role, int index) {
    UsedBoards used;
    const uint16_t system[] = {cfg.badBoard, cfg.dupBoard, cfg.recoveryBoard};
    if (role == BoardRole::system) {
        // The item's own board is left out, so it can keep its present value.
        for (int i = 0; i < 3; ++i)
            if (i != index) mark(used, system[i]);
        for (uint16_t board : cfg.netmailBoard) mark(used, board);
        return used;
    }
    for (uint16_t board : system) mark(used, board);
    // Without this option, netmail boards may share a number with each other, though not with a
    // system board.
    if ((cfg.mbOptions & kMbCheckDupeNetBoards) != 0)
        for (int aka = 0; aka < kAkaCount; ++aka)
            if (aka != index) mark(used, cfg.netmailBoard[aka]);
    return used;
}
