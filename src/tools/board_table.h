#pragma once
// The Hudson boards by number, as the tools' commands name them: area tags, "@netm"/"@net%u", "@bad", "@dup",
// "@rec". A number claimed twice has uses 2: a configuration conflict for Maint to report.
#include <array>
#include <cstdint>
#include <string>

struct ConfigRecord;
class RecordFile;

struct BoardEntry {
    std::string name;  // empty: no area or special board has the number
    uint8_t aka = 0;
    uint8_t uses = 0;
    uint16_t options = 0;
    uint16_t daysOld = 0;
    uint16_t daysRcvd = 0;
    uint16_t maxMsgs = 0;
};

inline constexpr unsigned kBoardCount = 201;  // entry 0 stays empty
using BoardTable = std::array<BoardEntry, kBoardCount>;

// From the open tolvo.ar (every record read) and the configuration. False when a record cannot be read.
[[nodiscard]] bool fillBoardTable(BoardTable& table, RecordFile& areas, const ConfigRecord& cfg);
