#pragma once
// The Hudson part of Scan: the records echomail.bbs and netmail.bbs name, and the full scan of msghdr.bbs. The
// base must be open (hudsonOpenWrite).
#include <string>

#include "tosser/scan/scan_shared.h"

class HudsonBase;
struct MessageRecord;
struct RunState;

struct HudsonScanOptions {
    std::string listDir;   // directory of echomail.bbs and netmail.bbs
    bool scanAll = false;  // "Scan always" or /S: the lists are not read, the whole base is scanned
    bool echomail = true;  // without /N
    bool netmail = true;   // without /E
};

// Exports what is to be found (the export marks Hudson messages sent); stops at an export failure with the error
// state set. Returns the number of messages exported.
unsigned scanHudsonBase(HudsonBase& hudson, RunState& state, const HudsonScanOptions& options,
                        const ScanExporter& exporter, MessageRecord& message);
