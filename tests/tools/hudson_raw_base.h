#pragma once
// A Hudson base written and read byte by byte for the tools' tests, without the programs' own writer, and what a
// BBS-style reader checks before it trusts the index files.
#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/hudson/hudson_records.h"

struct HudsonSample {
    uint8_t board = 10;
    std::string subject = "Subject";
    std::string text = "Body\r";
    uint8_t attribute = 0;  // MsgAttr
    std::string date = "01-02-23";
    std::string time = "10:00";
    std::string to = "All";
    int16_t number = 0;                   // 0: the next number
    int32_t startRec = -1, numRecs = -1;  // set: the header points there (a damaged header)
};

// The five files in dir ('/' terminated), numbered from 1; msginfo counts the messages not deleted.
void writeRawHudson(const std::string& dir, const std::vector<HudsonSample>& messages);

struct RawHudson {
    std::vector<HudsonHeader> headers;
    std::vector<HudsonIndex> index;
    std::vector<HudsonToIndex> toIndex;
    std::vector<HudsonTextRecord> text;
    HudsonInfo info{};
    size_t headerBytes = 0, indexBytes = 0, toIndexBytes = 0, textBytes = 0, infoBytes = 0;
};
RawHudson readRawHudson(const std::string& dir);
// The text of a header, records joined.
std::string rawText(const RawHudson& base, const HudsonHeader& header);
std::string rawSubject(const HudsonHeader& header);
// What a reader finds wrong with the index files and msginfo, empty when nothing.
std::string rawHudsonFaults(const RawHudson& base);
// The two-digit "mm-dd-yy" date that lies days before now.
std::string hudsonDateDaysAgo(int days);
