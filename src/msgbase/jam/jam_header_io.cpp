/*
 * Moves fixed-size JAM records between memory and an open base's files by absolute position,
 * copying the structs byte for byte, so their layout has to match the file format. No function
 * here takes the header lock: a caller that reads, changes and writes back a record has to hold
 * it.
 */
#include "msgbase/jam/jam_header_io.h"

#include "common/run/log_categories.h"
#include "common/run/logging.h"

bool jamReadBaseHeader(File& jhr, JamBaseHeader& header) { return jhr.readFullyAt(&header, sizeof header, 0); }

bool jamWriteBaseHeader(File& jhr, const JamBaseHeader& header) { return jhr.writeFullyAt(&header, sizeof header, 0); }

std::optional<JamStoredHeader> jamReadMessageHeader(File& jhr, uint64_t offset) {
    JamStoredHeader stored;
    if (!jamReadHeaderOnly(jhr, offset, stored.header)) return std::nullopt;
    // The length comes from the file, so it is bounded before it decides how much memory the
    // resize takes.
    if (stored.header.subfieldLen > kJamMaxSubfieldLen) {
        logMessage("Subfields too big", LOG_ALWAYS);
        return std::nullopt;
    }
    stored.subfields.resize(stored.header.subfieldLen);
    if (!jhr.readFullyAt(stored.subfields.data(), stored.subfields.size(),
                         static_cast<int64_t>(offset + sizeof(JamMessageHeader))))
        return std::nullopt;
    return stored;
}

bool jamReadHeaderOnly(File& jhr, uint64_t offset, JamMessageHeader& header) {
    return jhr.readFullyAt(&header, sizeof header, static_cast<int64_t>(offset));
}

bool jamWriteHeaderOnly(File& jhr, uint64_t offset, const JamMessageHeader& header) {
    return jhr.writeFullyAt(&header, sizeof header, static_cast<int64_t>(offset));
}

std::vector<JamIndexRecord> jamReadIndex(File& jdx, uint64_t first, size_t count) {
    std::vector<JamIndexRecord> records(count);
    ssize_t got = jdx.readAt(records.data(), count * sizeof(JamIndexRecord),
                             static_cast<int64_t>(first * sizeof(JamIndexRecord)));
    // Only whole records count: 20 bytes read give 2 records of 8 bytes, and an error or the end
    // of the file gives none.
    records.resize(got > 0 ? static_cast<size_t>(got) / sizeof(JamIndexRecord) : 0);
    return records;
}
