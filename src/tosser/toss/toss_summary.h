#pragma once
// The files a toss leaves for the SysOp and for other programs: the toss summary and the tossed-areas list.
#include <cstdint>
#include <string>
#include <vector>

struct SummaryArea {
    enum class Base { hudson, jam, none };
    std::string tag;
    Base base = Base::hudson;
    uint16_t board = 0;
    uint32_t messages = 0;  // committed
    uint32_t dups = 0;
};

struct SummaryLink {
    std::string address;
    uint32_t received = 0;
    uint32_t dups = 0;
    uint32_t secViolations = 0;
    uint32_t sent = 0;
};

struct TossSummary {
    int64_t startTime = 0;
    std::string version;  // versionLong
    uint16_t badBoard = 0;
    uint32_t badTotal = 0;
    uint32_t echoTotal = 0;
    uint32_t dupTotal = 0;
    std::vector<SummaryArea> areas;  // those with committed messages or duplicates, in table order
    std::vector<SummaryLink> links;  // every link, in table order
    SummaryLink notInExportList;     // senders that are no link of the area
};

// The text appended to the toss summary file.
std::string formatTossSummary(const TossSummary& summary);

// Appends the summary ("Writing toss summary" is logged); false when the file cannot be written.
[[nodiscard]] bool writeTossSummary(const std::string& path, const TossSummary& summary);

// Appends "tag\r\n" for each area; false when the file cannot be written.
[[nodiscard]] bool writeTossedAreasList(const std::string& path, const std::vector<SummaryArea>& areas);
