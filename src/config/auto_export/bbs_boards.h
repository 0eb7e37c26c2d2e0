#pragma once
// What the board-indexed BBS files hold for one board number: a netmail board, a system board, an area or
// nothing, with the settings each format takes from it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/auto_export/export_input.h"

enum class BoardKind { empty, netmail, system, area };
enum class SystemBoard { duplicates, bad, recovery };

struct BoardInfo {
    BoardKind kind = BoardKind::empty;
    int aka = 0;  // netmail: the AKA of the board
    SystemBoard system = SystemBoard::duplicates;
    size_t area = 0;   // area: its record
    std::string name;  // as the files without their own spellings name it
    uint8_t msgKinds = 0, attributes = 0, attributes2 = 0, replyStatus = 0, templateGroups = 0;
    uint16_t attributesEx = 0, daysOld = 0, daysRcvd = 0, maxMsgs = 0, minAge = 0, group = 0;
    uint16_t altGroups[3] = {};
    SecurityEntry read{}, write{}, sysop{};
    uint16_t templateLevel = 0;
    uint8_t templateFlags[4] = {};
    std::string qwkName, origin, jamBase, tag;
    uint16_t originAka = 0;
    uint16_t netReplyBoard = 0;
    uint32_t groupMask = 0;
    uint8_t areaType = 0;
    uint16_t areaOptions = 0;
    uint16_t hudsonBoard = 0;
};

// The board number an area is listed under: its Hudson board (1-200), else its board code when it has a JAM
// base, else its board value.
unsigned bbsBoardNumber(const AreaRecord& area);
// The larger of 200 and the highest board code an area is listed under.
unsigned highestBoardNumber(const ExportInput& in);

enum class JamAreas { listed, left };
// Board n (1 ..) by the first source that has it: netmail board, system board (empty without "Include B/D/R"),
// the first area of that number (Active and exported, else empty).
BoardInfo boardAt(const ExportInput& in, unsigned n, JamAreas jam);
// The Active, exported JAM areas of board code 0, in record order (appended after the board records).
std::vector<BoardInfo> appendedJamAreas(const ExportInput& in);
// An area's settings (used by the folder-ordered files too).
BoardInfo areaBoard(const ExportInput& in, size_t n);
// The name under "Use comment" of "BBS area file path".
std::string bbsName(const ExportInput& in, const BoardInfo& board);
