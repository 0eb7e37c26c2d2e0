#pragma once
// Reading and writing the records of an open JAM base.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "msgbase/jam/jam_records.h"
#include "platform/file_handle.h"

[[nodiscard]] bool jamReadBaseHeader(File& jhr, JamBaseHeader& header);
[[nodiscard]] bool jamWriteBaseHeader(File& jhr, const JamBaseHeader& header);

struct JamStoredHeader {
    JamMessageHeader header;
    std::string subfields;  // SubfieldLen bytes
};

// The message header at offset and its subfields. None when they cannot be read whole,
// or when SubfieldLen exceeds 8191 ("Subfields too big" is logged).
[[nodiscard]] std::optional<JamStoredHeader> jamReadMessageHeader(File& jhr, uint64_t offset);
// The 76-byte header alone, for updates in place.
[[nodiscard]] bool jamReadHeaderOnly(File& jhr, uint64_t offset, JamMessageHeader& header);
[[nodiscard]] bool jamWriteHeaderOnly(File& jhr, uint64_t offset, const JamMessageHeader& header);

// Up to count index records from record first on; fewer at the end of the file, none on error.
std::vector<JamIndexRecord> jamReadIndex(File& jdx, uint64_t first, size_t count);
