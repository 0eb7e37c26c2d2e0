#pragma once
// New messages of a base gathered in memory and written with one write per file at a flush: at a commit, when the
// gathered data reaches a bound, and before anything else of the run reads, rewrites or closes the base. A writer
// that does not track its appends flushes after each message through the same code.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "msgbase/jam/jam_records.h"

class JamBases;
struct JamOpenBase;
enum class MessageSource;

// One gathered message; its number, text offset and header offset are placed at the flush.
struct JamGatheredMessage {
    size_t headerAt = 0;  // in JamGathered::headers
    size_t textAt = 0;    // in JamGathered::text
    uint32_t headerSize = 0;
    uint32_t textSize = 0;
    uint32_t msgIdCrc = 0;
    bool listed = false;  // a local message: echomail.jam gets a line for Scan
};

struct JamGathered {
    std::string text;
    std::string headers;  // each message header with its subfields
    std::vector<JamIndexRecord> index;
    std::vector<JamGatheredMessage> messages;
    size_t bytes() const { return text.size() + headers.size() + index.size() * sizeof(JamIndexRecord); }
};

// A flush when one base gathered this much, or all bases together this much (peak memory stays flat).
struct JamGatherBounds {
    size_t perBase = 256 * 1024;
    size_t total = 4 * 1024 * 1024;
};

struct JamGatherState {
    std::map<std::string, JamGathered> bases;
    size_t bytes = 0;
    JamGatherBounds bounds;
    bool failed = false;     // a flush outside a write failed: the next commit must not succeed
    std::string failedBase;  // the base of the last failed flush, with its system error
    int failedError = 0;
    bool cutBackFailed = false;  // a failed flush could not cut its files back: they hold what no commit covers
};

// Adds a message (header without placement, its subfields and text) to the base's gathered data; how much the base
// has gathered now.
size_t jamGather(JamBases& bases, const std::string& basePath, const JamMessageHeader& header,
                 const std::string& subfields, const std::string& text, uint32_t toCrc, MessageSource source);
// Writes what the base gathered; false when that fails (the files are then cut back and the gathered data dropped).
[[nodiscard]] bool jamFlushBase(JamBases& bases, const std::string& basePath);
// The same for a base open and known to hold the files of its path (JamBases, before it closes one).
[[nodiscard]] bool jamFlushOpenBase(JamBases& bases, JamOpenBase& base);
// Flushes what a bound asks for after a message to basePath was gathered, gathered the base's bytes now (all of it
// when not tracking); false also when a flush outside a write (a base closed by the open-base limit) failed.
[[nodiscard]] bool jamFlushDue(JamBases& bases, const std::string& basePath, size_t gathered);
// Flushes every base; false when one failed, now or in an earlier flush no caller saw.
[[nodiscard]] bool jamFlushAppends(JamBases& bases);
// Forgets what is only gathered (a roll-back).
void jamDropGathered(JamBases& bases);
