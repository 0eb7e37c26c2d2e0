/*
 * Turns the text of a board argument into the message base it stands for. The text is tried as a
 * pseudo name first and only then compared with the tags in the areas file, so a pseudo name wins
 * over an area that has the same tag. Hudson results are built by hudsonBoard(), JAM results carry
 * a path instead. A text that fits nothing ends the run here, but a netmail AKA without a board
 * comes back as board 0, which requireHudsonBoard() turns down.
 */
#include "tools/board_resolve.h"

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/text/number_scan.h"
#include "common/text/text_compare.h"
#include "config/records/record_file.h"
#include "msgbase/hudson/hudson_records.h"
#include "tools/tools_run.h"

namespace {

ResolvedBoard hudsonBoard(unsigned board, unsigned aka) {
    ResolvedBoard resolved;
    resolved.location.kind = BaseKind::hudson;
    resolved.location.board = static_cast<uint16_t>(board);
    resolved.aka = static_cast<uint8_t>(aka);
    return resolved;
}

// "@netm" is AKA 0, "@net1".."@net31" the others; anything else (e.g. "@net32", "@net0") is no pseudo name.
std::optional<unsigned> netmailAka(std::string_view text) {
    constexpr std::string_view prefix = "@net";
    // The size test also refuses a bare "@net", so there is at least one character in rest.
    if (text.size() <= prefix.size() || compareNoCaseN(text, prefix, prefix.size()) != 0) return std::nullopt;
    const std::string_view rest = text.substr(prefix.size());
    if (compareNoCase(rest, "m") == 0) return 0u;
    size_t pos = 0;
    const std::optional<uint16_t> number = scanDigitsU16(rest, pos);
    // The digits must reach the end of the text: "@net12" is AKA 12, "@net12x" is no pseudo name.
    // 0 is refused because AKA 0 is reached as "@netm" only.
    if (!number || pos != rest.size() || *number < 1 || *number >= kAkaCount) return std::nullopt;
    return *number;
}

std::optional<ResolvedBoard> pseudoBoard(const ConfigRecord& cfg, std::string_view text) {
    // The netmail board is handed on without a range check, so an unset one still counts as a
    // found name and is not looked up as a tag.
    if (const std::optional<unsigned> aka = netmailAka(text)) return hudsonBoard(cfg.netmailBoard[*aka], *aka);
    const std::pair<std::string_view, unsigned> special[] = {
        {"@bad", cfg.badBoard}, {"@dup", cfg.dupBoard}, {"@rec", cfg.recoveryBoard}};
    // A special board outside the valid range does not match, and its name is then looked up as an
    // ordinary area tag.
    for (const auto& [name, board] : special)
        if (compareNoCase(text, name) == 0 && board >= 1 && board <= kHudsonBoards) return hudsonBoard(board, 0);
    return std::nullopt;
}

}  // namespace

ResolvedBoard resolveBoard(const ToolsRun& tools, std::string_view text) {
    const RunContext& run = tools.run;
    if (std::optional<ResolvedBoard> pseudo = pseudoBoard(run.config, text)) return *pseudo;
    RecordFile areas;
    RecordFileOptions options;
    options.maxExports = run.config.maxExports;
    if (areas.openRecordFile(run.systemDir, RecordFileKind::areas, options) != RecordFileStatus::ok)
        fatalExit(kExitConfigError, "Can't open areas file");
    for (size_t n = 0; n < areas.recordCount(); ++n) {
        if (!areas.readRecord(n)) fatalExit(kExitConfigError, "Can't open areas file");
        const AreaRecord& area = areas.areaRecord();
        if (compareNoCase(area.areaName.view(), text) != 0) continue;
        ResolvedBoard resolved;
        // The JAM path is looked at before the board number, so an area that has both is a JAM
        // area.
        if (!area.jamBase.view().empty()) {
            resolved.location.kind = BaseKind::jam;
            resolved.location.path = std::string(area.jamBase.view());
        } else if (area.board >= 1 && area.board <= kHudsonBoards) {
            resolved = hudsonBoard(area.board, 0);
        } else {
            fatalExit(kExitConfigError, "Pass-through area is not allowed");
        }
        // Replaces the 0 that hudsonBoard() put in. An origin AKA out of range becomes 0, so the
        // result can index tables of kAkaCount entries.
        resolved.aka = static_cast<uint8_t>(area.originAka < kAkaCount ? area.originAka : 0);
        // Copies the whole record, so the result does not depend on the RecordFile, which ends
        // with this function.
        resolved.area = area;
        (void)areas.closeRecordFile();
        return resolved;
    }
    fatalExit(kExitConfigError, "Bad or missing area tag");
}

ResolvedBoard resolveBoardArgument(const ToolsRun& tools, std::string_view text) {
    size_t pos = 0;
    const std::optional<uint16_t> number = scanDigitsU16(text, pos);
    // "12" is board 12, but "12A" and "201" are looked up as tags. An area whose tag is itself a
    // number from 1 to 200 cannot be reached this way.
    if (number && pos == text.size() && *number >= 1 && *number <= kHudsonBoards) return hudsonBoard(*number, 0);
    return resolveBoard(tools, text);
}

uint16_t requireHudsonBoard(const ResolvedBoard& resolved) {
    // The commands test isJam() before they come here, so that a JAM area gets its own message and
    // exit code.
    if (resolved.location.board == 0) fatalExit(kExitConfigError, "Bad or missing area tag");
    return resolved.location.board;
}
