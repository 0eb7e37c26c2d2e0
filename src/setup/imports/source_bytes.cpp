/*
 * Cuts records and text fields out of a source held in memory, without reading past its end.
 */
#include "setup/imports/source_bytes.h"

#include "common/text/ascii_case.h"

std::string SourceRecord::text(size_t at, size_t width) const {
    std::string value;
    for (size_t i = 0; i < width && at + i < bytes_.size() && bytes_[at + i] != 0; ++i)
        value += static_cast<char>(bytes_[at + i]);
    return value;
}

bool recordAt(std::span<const uint8_t> source, uint64_t offset, size_t size, SourceRecord& record) {
    // The offset is tested first, so the subtraction can't wrap; a sum of offset and size might
    // overflow.
    if (offset > source.size() || source.size() - offset < size) return false;
    record = SourceRecord(source.subspan(static_cast<size_t>(offset), size));
    return true;
}

std::string upperCased(std::string_view text) {
    std::string value(text);
    for (char& c : value) c = toUpperAscii(c);
    return value;
}
