#pragma once
// The 50-byte header at the start of tolvo.nod, tolvo.ar and tolvo.ard, and the fixed
// facts about each kind of record file.
#include "common/text/fixed_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class RecordFileKind : int {
    config = 0,  // listed for completeness: tolvo.cfg has no header and is never opened as a record file
    nodes = 1,
    areas = 2,
    areaDefaults = 3,
};

#pragma pack(push, 1)
struct RecordFileHeader {
    FixedText<32> versionText;  // header text, 0x1A, zeros; must begin with "Tolvo"
    uint16_t revision = 0;
    uint16_t fileType = 0;
    uint16_t headerSize = 0;  // the first record starts here
    uint32_t creationTime = 0;
    uint32_t updateTime = 0;
    uint16_t recordCount = 0;
    uint16_t recordSize = 0;
};
#pragma pack(pop)

static_assert(sizeof(RecordFileHeader) == 50);
static_assert(offsetof(RecordFileHeader, revision) == 32);
static_assert(offsetof(RecordFileHeader, fileType) == 34);
static_assert(offsetof(RecordFileHeader, headerSize) == 36);
static_assert(offsetof(RecordFileHeader, creationTime) == 38);
static_assert(offsetof(RecordFileHeader, updateTime) == 42);
static_assert(offsetof(RecordFileHeader, recordCount) == 46);
static_assert(offsetof(RecordFileHeader, recordSize) == 48);

inline constexpr uint16_t kRecordFileRevision = 0x0110;
inline constexpr uint16_t kRecordHeaderSize = sizeof(RecordFileHeader);
inline constexpr std::string_view kRecordFileMagic = "Tolvo";

struct RecordKindInfo {
    std::string_view fileName;
    std::string_view headerText;  // stored followed by 0x1A
    uint16_t fileType;
    std::string_view signature;  // first two bytes of every record
    uint16_t fixedRecordSize;    // 0: depends on "Max exports"
    uint16_t bufferSize;         // the largest record of the kind
};

// Kinds 0-3 only.
const RecordKindInfo& recordKindInfo(RecordFileKind kind);
[[nodiscard]] bool isAreaKind(RecordFileKind kind);
// The record size the current settings expect for the kind.
uint16_t expectedRecordSize(RecordFileKind kind, unsigned maxExports);

// A header in the current layout: the kind's text, revision and file type, headerSize 50.
RecordFileHeader makeRecordFileHeader(RecordFileKind kind, uint16_t recordSize, uint32_t creationTime,
                                      uint32_t updateTime, uint16_t recordCount);
