#pragma once
// The JAM part of Scan: the messages echomail.jam names, and the full scan of areas.
#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "tosser/scan/scan_shared.h"

class JamBases;
struct MessageRecord;
struct RunState;

struct JamScanBase {
    size_t areaIndex = 0;  // index in the area table: announced and passed to the export
    std::string tag;
    std::string path;       // as stored in the area record
    bool echoArea = false;  // active and not local: its messages are exported, others only marked sent
};

// The base an echomail.jam path names: the first with exactly that path, else the first equal to it without
// regard to ASCII case (other programs may have written the path in another case), else the first whose header
// file is the same file (a relative path or one through a link).
class JamPathIndex {
public:
    explicit JamPathIndex(std::span<const JamScanBase> bases);
    // Position in bases, or -1.
    long find(std::string_view path);

private:
    std::span<const JamScanBase> bases_;
    std::unordered_map<std::string, size_t> exact_;
    std::unordered_map<std::string, size_t> folded_;
    // Built on the first path that no text matches.
    std::map<std::pair<dev_t, ino_t>, size_t> files_;
    bool filesIndexed_ = false;
};

struct JamScanOptions {
    std::string listDir;   // directory of echomail.jam
    bool scanAll = false;  // "Scan always" or /S: the list is not read, every echo area is scanned
    // When set, an exported message's packets become final only after its mark (0 on success): a packet that is
    // renamed or handed over never holds a message that a kill could leave unmarked, to be exported again.
    std::function<int()> commitExport;
};

// Exports and marks sent what is to be found; stops at an export failure with the error state set. Returns the
// number of messages handled.
unsigned scanJamBases(JamBases& jam, RunState& state, std::span<const JamScanBase> bases, const JamScanOptions& options,
                      const ScanExporter& exporter, MessageRecord& message);
