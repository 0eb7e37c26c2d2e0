/*
 * Holds the fixed facts of each kind of record file in one table and builds new headers from it.
 * Opening and conversion both take their header fields from here, so created and converted files
 * get the same layout.
 */
#include "config/records/record_file_header.h"

#include "config/records/area_record.h"

#include <string>

namespace {

// Indexed by the enum value, so the rows must stay in RecordFileKind order. The area kinds have
// fixed size 0 because theirs is computed from the export limit.
constexpr RecordKindInfo kKinds[] = {
    {"tolvo.cfg", "Tolvo Configuration File rev. 1.1", 0x0102, "CF", 18432, 18432},
    {"tolvo.nod", "Tolvo Node File rev. 1.1", 0x0202, "NO", 256, 256},
    {"tolvo.ar", "Tolvo Area File rev. 1.1", 0x0402, "AE", 0, areaRecordSize(kMaxExportsLimit)},
    {"tolvo.ard", "Tolvo Area File rev. 1.1", 0x0401, "AD", 0, areaRecordSize(kMaxExportsLimit)},
};

}  // namespace

const RecordKindInfo& recordKindInfo(RecordFileKind kind) { return kKinds[static_cast<int>(kind)]; }

bool isAreaKind(RecordFileKind kind) { return kind == RecordFileKind::areas || kind == RecordFileKind::areaDefaults; }

// For nodes maxExports is ignored and the result is 256.
uint16_t expectedRecordSize(RecordFileKind kind, unsigned maxExports) {
    return isAreaKind(kind) ? areaRecordSize(maxExports) : recordKindInfo(kind).fixedRecordSize;
}

RecordFileHeader makeRecordFileHeader(RecordFileKind kind, uint16_t recordSize, uint32_t creationTime,
                                      uint32_t updateTime, uint16_t recordCount) {
    const RecordKindInfo& info = recordKindInfo(kind);
    RecordFileHeader header;
    header.versionText.set(std::string(info.headerText) + '\x1A');
    header.revision = kRecordFileRevision;
    header.fileType = info.fileType;
    header.headerSize = kRecordHeaderSize;
    header.creationTime = creationTime;
    header.updateTime = updateTime;
    header.recordCount = recordCount;
    header.recordSize = recordSize;
    return header;
}
