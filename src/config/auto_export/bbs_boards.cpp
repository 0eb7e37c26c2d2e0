/*
 * Turns netmail, system and area settings into BoardInfo, the common form from which board-indexed
 * files are filled. For one board number, boardAt tries the netmail boards, then the system
 * boards, then the areas, and the first match decides even when its result is empty. JAM areas
 * that end up without a number can't be found that way, so appendedJamAreas collects them
 * separately. Nothing is kept between calls.
 */
#include "config/auto_export/bbs_boards.h"

#include <algorithm>
#include <cstring>

#include "common/text/field_text.h"
#include "common/text/string_printf.h"
#include "config/config_options.h"

namespace {

// Above 255, so it needs a 16-bit level field.
constexpr uint16_t kSystemLevel = 32000;

// Levels and flag sets lie in parallel arrays, both indexed by AKA; this joins the two halves for
// AKA k.
SecurityEntry netSecurity(const NetBoardSecurity& table, int k) {
    SecurityEntry e{};
    e.level = table.level[k];
    std::memcpy(e.flags, table.entry[k].flags, 4);
    std::memcpy(e.notFlags, table.entry[k].notFlags, 4);
    return e;
}

// k indexes the configuration arrays unchecked, so it must be below kAkaCount. Tag, origin line
// and JAM base stay empty.
BoardInfo netmailBoard(const ConfigRecord& cfg, int k) {
    BoardInfo b;
    b.kind = BoardKind::netmail;
    b.aka = k;
    const std::string_view comment = fieldText(cfg.netBoardComment[k]);
    // Without a comment, k = 0 gives "Netmail Main" and k = 12 gives "Netmail AKA 12"; numbers
    // below 10 are padded with a space.
    b.name = !comment.empty() ? std::string(comment) : k == 0 ? "Netmail Main" : stringPrintf("Netmail AKA %2d", k);
    b.msgKinds = cfg.netBoardMsgKinds[k];
    b.attributes = cfg.netBoardAttr[k];
    b.attributes2 = cfg.netBoardAttr2[k];
    b.attributesEx = cfg.netBoardAttrEx[k];
    b.replyStatus = cfg.netBoardReplyStatus[k];
    b.templateGroups = cfg.netBoardTplGroups[k];
    b.maxMsgs = cfg.netBoardMsgs[k];
    b.daysOld = cfg.netBoardDaysOld[k];
    b.daysRcvd = cfg.netBoardDaysRcvd[k];
    b.minAge = cfg.netBoardMinAge[k];
    b.group = cfg.netBoardGroup[k];
    std::memcpy(b.altGroups, cfg.netBoardAltGroups[k], sizeof b.altGroups);  // packed: copied, not bound
    b.qwkName = std::string(fieldText(cfg.netBoardQwkName[k]));
    b.read = netSecurity(cfg.netBoardReadSec, k);
    b.write = netSecurity(cfg.netBoardWriteSec, k);
    b.sysop = netSecurity(cfg.netBoardSysopSec, k);
    b.templateLevel = cfg.netBoardTemplateSec.level[k];
    std::memcpy(b.templateFlags, cfg.netBoardTemplateSec.entry[k].flags, 4);
    b.originAka = static_cast<uint16_t>(k);
    b.hudsonBoard = cfg.netmailBoard[k];
    return b;
}

BoardInfo systemBoard(SystemBoard which, uint16_t board) {
    BoardInfo b;
    b.kind = BoardKind::system;
    b.system = which;
    b.name = which == SystemBoard::duplicates ? "Duplicate messages"
             : which == SystemBoard::bad      ? "Bad messages"
                                              : "Recovery board";
    b.msgKinds = 3;
    // Only the levels are set; the flag sets stay zero from the BoardInfo defaults.
    b.read.level = b.write.level = b.sysop.level = b.templateLevel = kSystemLevel;
    b.replyStatus = 3;
    b.hudsonBoard = board;
    return b;
}

bool exportedArea(const ExportInput& in, size_t n) { return in.listed(n) && (in.area(n).options & kAreaBbsExport); }

}  // namespace

// The Hudson range is tested first: board 5 with a JAM base and board code 300 gives 5, while
// board 0 with the same base and code gives 300.
unsigned bbsBoardNumber(const AreaRecord& area) {
    if (area.board >= 1 && area.board <= kHudsonBoards) return area.board;
    if (hasJamBase(area)) return area.boardCode;
    return area.board;
}

// Inactive and unexported areas count too, so the highest number can belong to a board that
// boardAt returns empty.
unsigned highestBoardNumber(const ExportInput& in) {
    unsigned highest = kHudsonBoards;
    for (size_t n = 0; n < in.areaCount(); ++n)
        if (!in.refused[n]) highest = std::max(highest, bbsBoardNumber(in.area(n)));
    return highest;
}

// Doesn't test whether the area is refused or exported; callers decide that first.
BoardInfo areaBoard(const ExportInput& in, size_t n) {
    const AreaRecord& a = in.area(n);
    BoardInfo b;
    b.kind = BoardKind::area;
    b.area = n;
    b.name = std::string(a.areaName.view());
    b.tag = b.name;
    b.msgKinds = a.msgKinds;
    b.attributes = a.bbsAttr;
    b.attributes2 = a.bbsAttr2;
    b.attributesEx = a.bbsAttrEx;
    b.replyStatus = a.replyStatus;
    b.templateGroups = a.templateGroups;
    b.maxMsgs = a.maxMsgs;
    b.daysOld = a.daysOld;
    b.daysRcvd = a.daysRcvd;
    b.minAge = a.minAge;
    b.group = a.bbsGroup;
    std::memcpy(b.altGroups, a.bbsAltGroups, sizeof b.altGroups);  // packed: copied, not bound
    b.qwkName = std::string(a.qwkName.view());
    b.read = a.readSec;
    b.write = a.writeSec;
    b.sysop = a.sysopSec;
    b.templateLevel = a.templateSec;
    std::memcpy(b.templateFlags, a.templateFlags, 4);
    b.origin = std::string(a.originLine.view());
    b.jamBase = std::string(a.jamBase.view());
    b.originAka = a.originAka;
    b.netReplyBoard = a.netReplyBoard;
    b.groupMask = a.groupMask;
    b.areaType = a.areaType;
    b.areaOptions = a.options;
    // Zero for a JAM area even if its board value is 1-200, so this can differ from
    // bbsBoardNumber.
    b.hudsonBoard = isHudsonArea(a) ? a.board : 0;
    return b;
}

// n must not be 0: an unused netmail board is stored as 0 and would match.
BoardInfo boardAt(const ExportInput& in, unsigned n, JamAreas jam) {
    const ConfigRecord& cfg = in.cfg;
    // When several AKAs share a board, the lowest AKA supplies the settings.
    for (int k = 0; k < kAkaCount; ++k)
        if (cfg.netmailBoard[k] == n) return netmailBoard(cfg, k);
    const std::pair<uint16_t, SystemBoard> systems[] = {{cfg.dupBoard, SystemBoard::duplicates},
                                                        {cfg.badBoard, SystemBoard::bad},
                                                        {cfg.recoveryBoard, SystemBoard::recovery}};
    // A system board keeps its number even when it is not included: the result is empty and an
    // area on that number is not looked for.
    for (const auto& [board, which] : systems)
        if (board == n) return (cfg.genOptions & kGenIncludeBadDupRecovery) ? systemBoard(which, board) : BoardInfo{};
    for (size_t i = 0; i < in.areaCount(); ++i) {
        if (in.refused[i]) continue;
        const AreaRecord& a = in.area(i);
        // With JamAreas::left a JAM area is passed over, so a later area with the same number can
        // still be found.
        if (bbsBoardNumber(a) != n || (jam == JamAreas::left && hasJamBase(a))) continue;
        // The first area that gets here settles the number. If it is not exported the board is
        // empty, even if a later area with that number is exported.
        return exportedArea(in, i) ? areaBoard(in, i) : BoardInfo{};
    }
    return {};
}

std::vector<BoardInfo> appendedJamAreas(const ExportInput& in) {
    std::vector<BoardInfo> boards;
    for (size_t n = 0; n < in.areaCount(); ++n) {
        const AreaRecord& a = in.area(n);
        // These are the JAM areas for which bbsBoardNumber gives 0, or a board value above the
        // Hudson range would be ignored in favour of the zero code; boardAt can't reach them from
        // 1 upward.
        if (exportedArea(in, n) && hasJamBase(a) && a.boardCode == 0 && !(a.board >= 1 && a.board <= kHudsonBoards))
            boards.push_back(areaBoard(in, n));
    }
    return boards;
}

std::string bbsName(const ExportInput& in, const BoardInfo& board) {
    // board.area is a record index only for the area kind; for other kinds it is just the default
    // 0 and must not be used.
    if (board.kind != BoardKind::area) return board.name;
    const AreaRecord& a = in.area(board.area);
    if ((in.cfg.genOptions & kGenBbsAreaUseComment) && !a.comment.empty()) return std::string(a.comment.view());
    return board.name;
}
