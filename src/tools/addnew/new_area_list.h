#pragma once
// tolvo.ar as a list of whole records, with the new areas of tolvo.bde placed in it by tag.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "config/records/area_defaults.h"
#include "config/records/bad_echo_list.h"

// The most areas the tools keep in memory; a larger tolvo.ar is refused before anything changes.
inline constexpr size_t kMaxAddNewAreas = 8000;
inline constexpr int kHudsonBoardCount = 200;

struct AreaList {
    uint16_t recordSize = 0;
    unsigned maxExports = 0;
    std::vector<std::vector<uint8_t>> records;  // whole records, in file order
};

// Boards 1-200 already taken by the system boards, the netmail boards and the areas.
struct UsedBoards {
    std::array<bool, kHudsonBoardCount + 1> used{};
    void mark(unsigned board) {
        if (board >= 1 && board <= kHudsonBoardCount) used[board] = true;
    }
    // The lowest free board, 0 when all are taken.
    uint16_t lowestFree() const;
};
UsedBoards usedBoardsOf(const ConfigRecord& cfg, const AreaList& areas);

enum class NewAreaOutcome { added, present, invalidTag };
struct NewAreaResult {
    NewAreaOutcome outcome;
    std::string tag;  // as it is in tolvo.bde
};

struct NewAreasDone {
    std::vector<NewAreaResult> results;
    size_t unhandled = 0;  // entries 0 .. unhandled-1 were not reached: the list is full
};

// Each entry, from the last to the first, made into an area from the defaults and inserted before the first
// tag that is not below its own; a tag that is an area already (in any case) is only reported.
// defaults: the whole defaults record (at least the 512 bytes of AreaRecord).
NewAreasDone addNewAreas(AreaList& areas, std::span<const uint8_t> defaults, const ConfigRecord& cfg,
                         const std::vector<BadEchoEntry>& entries);

// The file's bytes: a current header (its creation time kept) and the records.
std::string areaFileBytes(const AreaList& areas, uint32_t creationTime, uint32_t nowUnix);
