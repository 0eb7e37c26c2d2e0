/*
 * Turns an export entry's flags into a link's two bits, with locked overruling the rest, and tells
 * whether a map is empty.
 */
#include "transport/links/export_map.h"

#include "config/records/area_record.h"

uint8_t exportBitsForFlags(uint16_t flags) {
    if (flags & kExportLocked) return 0;
    bool readOnly = (flags & kExportReadOnly) != 0;
    bool writeOnly = (flags & kExportWriteOnly) != 0;
    if (readOnly && writeOnly) return 0;
    if (readOnly) return kLinkReadOnly;
    if (writeOnly) return kLinkWriteOnly;
    return kLinkNormal;
}

// A write-only link counts too.
bool ExportBits::any() const {
    for (uint64_t word : words_)
        if (word != 0) return true;
    return false;
}
