#pragma once
// The lists of new local messages that editors, BBS programs and Post leave for Scan: echomail.jam (text lines
// "<JAM base path> <number>") and echomail.bbs / netmail.bbs (u16 record numbers of msghdr.bbs).
//
// Writers keep appending while Scan runs, so a list is renamed to a private name before it is read; what is
// appended afterwards starts a new list for the next run. The private copy is deleted once its entries have been
// handled, or its contents go back into the list when the scan failed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/hudson/hudson_files.h"

inline constexpr std::string_view kEchomailJamName = "echomail.jam";
inline constexpr std::string_view kEchomailBbsName = kHudsonEchomailList;
inline constexpr std::string_view kNetmailBbsName = kHudsonNetmailList;

enum class ScanListKind { text, recordNumbers };

struct ClaimedList {
    std::string listPath;     // where writers append (the existing spelling, else ours)
    std::string claimedPath;  // the private copy; empty when nothing was claimed
    std::string contents;
    bool present = false;   // the list existed
    bool readOnly = false;  // read where it is and left alone: it may not be written
};

// The private name of a list while Scan works on it.
std::string claimedListPath(const std::string& dir, std::string_view name);

// Takes the list in dir (found without regard to case). A private copy left by an interrupted run is put back
// into the list first, so that its entries are read again.
ClaimedList claimScanList(const std::string& dir, std::string_view name, ScanListKind kind);

// handled: the private copy is deleted. Otherwise its contents are appended to the list again (which writers may
// have recreated meanwhile) and the copy is deleted. False when the contents could not be put back; the private
// copy then stays where the next run finds it, so a caller may leave the result alone.
bool finishScanList(ClaimedList& list, bool handled, ScanListKind kind);

struct JamListEntry {
    std::string path;
    uint32_t number = 0;
};

// Lines end in LF or CR LF; the path is the text before the first blank, the number the value after it. A line
// without a blank ends the list.
std::vector<JamListEntry> parseEchomailJam(std::string_view text);

// Little-endian u16 record numbers; an odd last byte is ignored.
std::vector<uint16_t> parseRecordList(std::string_view bytes);
