/*
 * Builds new area records in memory and lays out the bytes of a complete area file, without
 * touching the disk itself. addNewAreas collects the boards in use, then takes the entries from
 * last to first; for a new tag it has newArea make a record, marks its board and inserts it by
 * name. An inserted record counts at once, so a repeated tag further on is reported as present.
 * areaFileBytes serialises the list in the order it then has.
 */
#include "tools/addnew/new_area_list.h"

#include <cstring>
#include <optional>

#include "common/text/area_tag_text.h"
#include "common/text/base_name.h"
#include "common/text/field_text.h"
#include "common/text/text_compare.h"
#include "config/records/record_file_header.h"

namespace {

// Gives a view into the bytes, not a copy, so the reference ends when the vector is resized or
// destroyed.
AreaRecord& recordOf(std::vector<uint8_t>& bytes) { return areaRecordIn(bytes); }
const AreaRecord& recordOf(const std::vector<uint8_t>& bytes) {
    return *reinterpret_cast<const AreaRecord*>(bytes.data());
}

std::vector<uint8_t> newArea(const AreaList& areas, std::span<const uint8_t> defaultBytes, const BadEchoEntry& entry,
                             UsedBoards& boards) {
    std::vector<uint8_t> bytes(areas.recordSize, 0);
    // Copies only what both sizes have in common: longer defaults are cut off, and shorter ones
    // leave the tail of the record zero.
    std::memcpy(bytes.data(), defaultBytes.data(), std::min(bytes.size(), defaultBytes.size()));
    AreaRecord& area = recordOf(bytes);
    const AreaRecord& defaults = *reinterpret_cast<const AreaRecord*>(defaultBytes.data());
    std::memcpy(area.signature, recordKindInfo(RecordFileKind::areas).signature.data(), sizeof area.signature);
    const std::string tag(fieldText(entry.tag));
    area.areaName.set(tag);
    // An area without any group bit gets the first group.
    if ((area.groupMask & kGroupMaskBits) == 0) area.groupMask = 1;
    area.options |= kAreaActive;
    std::span<ExportEntry> exports = exportEntriesIn(bytes, areas.maxExports);
    // Only the first export entry is replaced, by the system the tag came from; the others stay as
    // the defaults have them.
    exports[0] = ExportEntry{entry.origin, 0};
    area.originAka = entry.akaIndex;
    const std::string prefix(defaults.jamBase.view());
    // The low byte of the default board selects the storage type and is not itself a board number,
    // so each case sets area.board anew.
    switch (defaults.board & 0xFF) {
        case kDefaultBoardHudson:
            area.board = boards.lowestFree();
            area.jamBase.clear();
            break;
        case kDefaultBoardJam: {
            area.board = 0;
            std::vector<std::string_view> bases;
            // The views point into areas.records, which stays unchanged until this function has
            // returned and the caller inserts the new record.
            for (const auto& r : areas.records)
                if (const AreaRecord& a = recordOf(r); !a.jamBase.empty()) bases.push_back(a.jamBase.view());
            area.jamBase.set(baseNameFromTag(prefix, tag, [&bases](size_t n) -> std::optional<std::string_view> {
                if (n < bases.size()) return bases[n];
                return std::nullopt;
            }));
            break;
        }
        default:  // pass-through: a board type this version does not know must not become a Hudson board
            area.board = 0;
            area.jamBase.clear();
            break;
    }
    return bytes;
}

}  // namespace

// Gives 0 when every board is taken. With 1, 2 and 4 in use it gives 3.
uint16_t UsedBoards::lowestFree() const {
    for (uint16_t b = 1; b <= kHudsonBoardCount; ++b)
        if (!used[b]) return b;
    return 0;
}

UsedBoards usedBoardsOf(const ConfigRecord& cfg, const AreaList& areas) {
    UsedBoards boards;
    boards.mark(cfg.recoveryBoard);
    boards.mark(cfg.badBoard);
    boards.mark(cfg.dupBoard);
    for (uint16_t board : cfg.netmailBoard) boards.mark(board);
    for (const auto& bytes : areas.records) {
        const AreaRecord& area = recordOf(bytes);
        boards.mark(area.board);
        boards.mark(area.boardCode);
    }
    return boards;
}

NewAreasDone addNewAreas(AreaList& areas, std::span<const uint8_t> defaults, const ConfigRecord& cfg,
                         const std::vector<BadEchoEntry>& entries) {
    NewAreasDone done;
    std::vector<NewAreaResult>& results = done.results;
    UsedBoards boards = usedBoardsOf(cfg, areas);
    // Going backwards keeps the unhandled entries together at the front, where the caller can cut
    // them off by count.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const std::string tag(fieldText(it->tag));
        if (!isValidAreaTag(tag)) {
            results.push_back({NewAreaOutcome::invalidTag, tag});
            continue;
        }
        bool present = false;
        size_t position = areas.records.size();
        for (size_t n = 0; n < areas.records.size(); ++n) {
            const std::string_view name = recordOf(areas.records[n]).areaName.view();
            // Presence ignores case but the sort position does not. The position is the first name
            // not below the tag: BETA goes to index 1 between ALPHA and GAMMA, and to the end when
            // no such name exists.
            if (compareNoCase(name, tag) == 0) present = true;
            if (position == areas.records.size() && name.compare(tag) >= 0) position = n;
        }
        if (present) {
            results.push_back({NewAreaOutcome::present, tag});
            continue;
        }
        if (areas.records.size() >= kMaxAddNewAreas) {  // the rest stays in tolvo.bde
            // Counts the current entry too: stopping at index 2 of 5 gives 3. Tags already present
            // are settled before this test, so a full list still clears them.
            done.unhandled = static_cast<size_t>(entries.rend() - it);
            break;
        }
        std::vector<uint8_t> bytes = newArea(areas, defaults, *it, boards);
        // Must happen before the next newArea call, or lowestFree would hand out the same board
        // again.
        boards.mark(recordOf(bytes).board);
        areas.records.insert(areas.records.begin() + static_cast<std::ptrdiff_t>(position), std::move(bytes));
        results.push_back({NewAreaOutcome::added, tag});
    }
    return done;
}

// The header takes its record count from the list and is followed directly by the records, each
// expected to be recordSize bytes long.
std::string areaFileBytes(const AreaList& areas, uint32_t creationTime, uint32_t nowUnix) {
    const RecordFileHeader header = makeRecordFileHeader(RecordFileKind::areas, areas.recordSize, creationTime, nowUnix,
                                                         static_cast<uint16_t>(areas.records.size()));
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.reserve(sizeof header + areas.records.size() * areas.recordSize);
    for (const auto& record : areas.records) bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
    return bytes;
}
