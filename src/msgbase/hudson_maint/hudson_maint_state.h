#pragma once
// What the analysis of the Hudson maintenance learns about every header, for the rewrite to apply. Sized by the
// format's limits: at most 65535 headers, text records up to the last one a header can reach.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "msgbase/hudson/hudson_records.h"
#include "msgbase/hudson_maint/hudson_maint.h"
#include "platform/file_handle.h"

inline constexpr size_t kHudsonMaintMaxHeaders = 65535;
inline constexpr uint32_t kHudsonMaintMaxTextRecords = 65535u + 65535u;  // StartRec and NumRecs are 16-bit
inline constexpr size_t kHudsonMaintChunk = 6144;                        // headers read and written at a time
inline constexpr uint16_t kHudsonMaintMapLast = 32759;                   // numbers from here share one map entry

struct MaintMessage {
    uint16_t number = 0;      // the number it is written with
    uint16_t numRecs = 0;     // corrected with /T
    uint8_t board = 0;        // after Move and recovery
    bool valid = false;       // kept: not deleted, text inside the file, not crosslinked
    bool moved = false;       // loses the unmoved-outgoing bits
    uint32_t subjectCrc = 0;  // the reply chains' subject key
    int16_t prevReply = 0;
    int16_t nextReply = 0;
};

struct MaintCounts {
    unsigned alreadyDeleted = 0, undeleted = 0, deleted = 0, crosslinked = 0, badBoard = 0, badDates = 0,
             badTextLength = 0, recovered = 0;
};

struct MaintState {
    explicit MaintState(const HudsonMaintRequest& r) : request(r), flags(r.flags) {}
    const HudsonMaintRequest& request;
    uint32_t flags = 0;
    std::string baseDir;
    std::string headerPath, textPath;  // the real msghdr.bbs and msgtxt.bbs
    uint32_t textRecords = 0;          // of msgtxt.bbs
    HudsonInfo info{};                 // as read; its board counts follow the deletions
    std::optional<std::array<uint16_t, kHudsonBoards>> sysopLastread;
    std::vector<MaintMessage> messages;  // one per header, in file order
    std::vector<bool> textUsed;          // per text record: used by a kept message
    MaintCounts counts;

    [[nodiscard]] bool has(uint32_t flag) const { return (flags & flag) != 0; }
    uint16_t recoveryBoard() const;  // 0 when none is configured
};

// The analysis pass over msghdr.bbs: fills messages, textUsed and counts. Fatal on unreadable files.
void analyseHudsonHeaders(MaintState& state);
// Numbers and reply chains of the kept messages, from what the analysis found.
void numberAndLinkHudson(MaintState& state);

// The rewrite: the new headers and indexes (and with /P the packed text) into the work files, the new msginfo
// counts into info. Fatal when a work file cannot be written (the fatal exit removes them).
struct MaintOutput {
    std::string headers, index, toIndex, text, info;  // work file paths; text empty without /P
    HudsonInfo newInfo{};
    uint32_t newHeaders = 0;
    uint32_t newTextRecords = 0;
    std::vector<uint16_t> numberMap;  // old number (up to kHudsonMaintMapLast) -> new, with /N
};
void writeHudsonWorkFiles(const MaintState& state, MaintOutput& output);
// With /N: lastread.bbs and users.bbs with the new numbers into their work files; the pairs to replace are
// added to files. Problems are warnings: the files then stay as they are.
struct HudsonWorkFile;
void renumberUserPointers(const MaintState& state, const MaintOutput& output, std::vector<HudsonWorkFile>& files);

// A progress line on the console.
void maintProgress(const char* text);
// A real file opened for reading; the run ends with failure (exit code 1) when it cannot be opened.
File openMaintInput(const std::string& path, const char* failure);
[[noreturn]] void maintReadFailed(const std::string& path, int error);
// A work file that cannot be written ends the run; the fatal exit removes the work files.
[[noreturn]] void maintWriteFailed(const std::string& path, int error);
// count records of T from the start of file, chunk at a time: visit(first position, records).
template <typename T, typename Visit>
void readInChunks(File& file, const std::string& path, size_t count, size_t chunk, Visit visit) {
    std::vector<T> buffer(std::min(count, chunk));
    for (size_t first = 0; first < count; first += chunk) {
        const size_t n = std::min(chunk, count - first);
        if (!file.readFullyAt(buffer.data(), n * sizeof(T), static_cast<int64_t>(first * sizeof(T))))
            maintReadFailed(path, file.error());
        visit(first, std::span<const T>(buffer.data(), n));
    }
}
