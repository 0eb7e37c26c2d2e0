#pragma once
// The run's area table: one entry per record of tolvo.ar, in file order, with the links
// each area is exported to. Found by tag through a hash index.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "transport/links/export_map.h"
#include "transport/links/link_table.h"

inline constexpr size_t kMaxAreas = 8000;
// In memory only: the area was disconnected from its uplink in this run.
inline constexpr uint16_t kAreaDisconnectedNow = 0x0400;
inline constexpr uint16_t kMaxBoard = 200;

struct AreaEntry {
    std::string areaTag;
    std::string aliasTag;  // upper case; from a comment beginning with '^'
    uint16_t writeLevel = 0;
    uint16_t board = 0;   // Hudson board, 0 = none
    std::string jamPath;  // empty = no JAM base
    uint8_t originAka = 0;
    uint32_t seenByAkas = 0;
    uint16_t options = 0;
    uint16_t uplinkIndex = 0;  // for a disconnected area
    uint16_t originText = 0;   // index into AreaTable::originTexts
    uint32_t tagCrc = 0;
    uint32_t tossed = 0;
    uint32_t dups = 0;
    uint32_t tossedCommitted = 0;
    uint32_t dupsCommitted = 0;
    uint16_t linkCount = 0;
    ExportBits exportBits;

    [[nodiscard]] bool isPassThrough() const { return board == 0 && jamPath.empty(); }
    // Messages of the area as of the last commit: what tells new mail.
    uint64_t committedMessages() const { return uint64_t{tossedCommitted} + dupsCommitted; }
};

struct AreaTable {
    std::vector<AreaEntry> areas;
    LinkTable links;
    std::vector<std::string> originTexts;             // identical texts stored once
    std::unordered_map<std::string, uint16_t> byTag;  // upper-cased tag -> first area with it

    // The area with this tag (compared without regard to case), or null.
    AreaEntry* findArea(std::string_view tag);
    // The first area stored in this Hudson board, or null.
    AreaEntry* findBoardArea(uint16_t board);
    // Adds an area at the end and indexes its tag and board.
    AreaEntry& addArea(AreaEntry entry);
    // Index of the stored origin text, adding it when new.
    uint16_t storeOriginText(std::string_view text);
    const std::string& originTextOf(const AreaEntry& area) const { return originTexts[area.originText]; }
    void clear();

private:
    std::unordered_map<std::string, uint16_t> originIndex_;
    std::array<int16_t, kMaxBoard + 1> byBoard_ = emptyBoards();
    static std::array<int16_t, kMaxBoard + 1> emptyBoards();
};

std::string upperTag(std::string_view tag);
