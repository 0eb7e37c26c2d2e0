#pragma once
// Hudson bases made from raw records, and what msghdr.bbs, msgidx.bbs and msgtoidx.bbs say, read byte by byte:
// an account of the files that does not go through the base's own reader and writer.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// One message of a hand-made base.
struct RawHudsonMessage {
    int number;
    int board;
    std::string subject;
    std::string date;  // MM-DD-YY
    std::string time = "10:00";
    uint8_t attr = 0;
    std::string to = "All";
    int numRecs = 1;
};

// Writes msghdr, msgidx, msgtoidx (deleted messages as the base keeps them), msgtxt (the records the headers
// use) and msginfo (counts of the active messages) of the set ext (".bbs" or ".tlv") into dir.
void writeRawHudsonBase(const std::string& dir, const std::vector<RawHudsonMessage>& messages,
                        const std::string& ext = ".bbs");
std::string rawHudsonHeader(const RawHudsonMessage& m);

// What the three files say about one record.
struct SeenHudsonRecord {
    int number;
    int board;
    std::string subject;
    int prev;
    int next;
    int indexNumber;
    int indexBoard;
    std::string toIndex;
    bool operator==(const SeenHudsonRecord&) const = default;
};
std::ostream& operator<<(std::ostream& out, const SeenHudsonRecord& s);

// The records of the set in file order; a set whose three files disagree in length gives what they share and
// sets inStep false.
std::vector<SeenHudsonRecord> readRawHudsonBase(const std::string& dir, bool& inStep, const std::string& ext = ".bbs");
// Whether every index and to-index entry matches its header (number or -1, board, WhoTo or the marks).
bool hudsonIndexesMatch(const std::string& dir);
// Empty when the base in dir is whole, read on its own: the three record files in step with their indexes, msgtxt
// ending with the last text a header uses and msginfo counting what msghdr holds; else what is wrong.
std::string hudsonBaseFault(const std::string& dir);
