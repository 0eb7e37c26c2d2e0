#include "common/text/string_printf.h"
#include "setup/listings/listing_texts.h"

std::string listingHeader(const ListingInput& in, const std::string& title, const std::string& trailer) {
    return "\n" + in.version + "  -  " + title + "  -  " + in.started + std::string(80, '=') + trailer;
}

const AreaRecord& areaOf(const std::vector<uint8_t>& record) {
    return *reinterpret_cast<const AreaRecord*>(record.data());
}

char groupLetter(uint32_t groupMask) {
    for (int bit = 31; bit >= 0; --bit)
        if ((groupMask & (uint32_t{1} << bit)) != 0) return static_cast<char>('A' + bit);
    return '@';
}

char exportFlagChar(uint16_t flags) {
    if ((flags & kExportReadOnly) != 0) return 'R';
    if ((flags & kExportWriteOnly) != 0) return 'W';
    if ((flags & kExportLocked) != 0) return 'L';
    return ' ';
}

std::string dashes(size_t n) { return std::string(n, '-'); }
