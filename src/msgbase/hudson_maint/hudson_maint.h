#pragma once
// One pass over the whole Hudson base for Maint, Delete, Undelete and Move: purging by the boards' settings,
// recovery of messages in undefined boards, repairs, renumbering, packing and the reply chains by subject.
// The new base is written into work files that replace the real ones only when all are written and synced
// (hudson_maint_work.h): a run killed or failing anywhere leaves the old base or the finished one.
#include <array>
#include <cstdint>
#include <string>

#include "msgbase/hudson/hudson_records.h"

struct ConfigRecord;

// What the pass does: the bits are those of Maint's switches (1 << (letter - 'A')), plus the commands' own.
namespace hudson_maint {
inline constexpr uint32_t kKeepBak = 1u << ('B' - 'A');
inline constexpr uint32_t kRecover = 1u << ('C' - 'A');
inline constexpr uint32_t kPurge = 1u << ('D' - 'A');
inline constexpr uint32_t kForceOverwrite = 1u << ('F' - 'A');
inline constexpr uint32_t kDeleteBoard = 0x400;  // Delete
inline constexpr uint32_t kMoveBoard = 0x1000;   // Move
inline constexpr uint32_t kRenumber = 1u << ('N' - 'A');
inline constexpr uint32_t kOverwriteWhenShort = 1u << ('O' - 'A');
inline constexpr uint32_t kPack = 1u << ('P' - 'A');
inline constexpr uint32_t kStripRe = 1u << ('R' - 'A');
inline constexpr uint32_t kFixTextLength = 1u << ('T' - 'A');
inline constexpr uint32_t kUndelete = 1u << ('U' - 'A');  // with a board: Undelete of that board only
inline constexpr uint32_t kBadDates = 1u << ('X' - 'A');
inline constexpr uint32_t kMaintSwitches = kKeepBak | kRecover | kPurge | kForceOverwrite | kRenumber |
                                           kOverwriteWhenShort | kPack | kStripRe | kFixTextLength | kUndelete |
                                           kBadDates;
}  // namespace hudson_maint

// A board's settings as the tools' board table has them.
struct HudsonBoardSettings {
    uint8_t uses = 0;  // 0: an undefined board
    uint16_t options = 0;
    uint16_t daysOld = 0;
    uint16_t daysRcvd = 0;
    uint16_t maxMsgs = 0;
};
using HudsonBoardSettingsTable = std::array<HudsonBoardSettings, kHudsonBoards + 1>;  // entry 0 stays empty

struct HudsonMaintRequest {
    const ConfigRecord& config;  // message base directory, recovery board, AutoRenumber, BBS program, options
    const HudsonBoardSettingsTable& boards;
    uint32_t flags = 0;    // hudson_maint::k...
    uint16_t board = 0;    // Delete and Undelete: the board; Move: the old board
    uint16_t toBoard = 0;  // Move: the new board
    int64_t startTime = 0;
};

// Whether the message base directory holds a Hudson base with anything in it (msghdr.bbs or msgtxt.bbs not
// empty); the tosser makes the empty files on a system that keeps all its areas in JAM.
[[nodiscard]] bool hudsonBasePresent(const ConfigRecord& config);

// Runs the pass; its errors end the run through fatalExit with their exit codes (1, 2), the old base
// then left whole.
void maintainHudson(const HudsonMaintRequest& request);
