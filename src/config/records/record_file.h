#pragma once
// tolvo.nod, tolvo.ar and tolvo.ard: a header and fixed-size records addressed by position.
// The file is held under an exclusive whole-file lock while it is open, so a second program
// (or a second RecordFile in this one) fails to open it.
#include "config/records/area_record.h"
#include "config/records/node_record.h"
#include "config/records/record_file_header.h"
#include "platform/file_handle.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class RecordFileStatus {
    ok,
    badKind,        // not 1-3 (the configuration is never opened as a record file)
    badMaxExports,  // "Max exports" outside 64-256
    alreadyOpen,
    openFailed,     // cannot open or create; error() has errno
    busy,           // another open holds the file
    shortHeader,    // fewer than 50 bytes
    badSignature,   // does not begin with "Tolvo"
    badHeaderSize,  // below 50
    wrongFileType,
    recordSizeRefused,  // a record size this mode does not accept
    conversionFailed,   // the old file is left as it was; error() has errno
    ioError,
};

std::string_view recordFileStatusText(RecordFileStatus status);

struct RecordFileOptions {
    unsigned maxExports = kMinExportsLimit;  // "Max exports", for the area kinds
    // The setup program's mode: files of older versions are rewritten in the current layout.
    bool upgradeMode = false;
};

class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();  // closes as closeRecordFile does
    RecordFile(RecordFile&&) noexcept = default;
    RecordFile& operator=(RecordFile&&) noexcept;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens (or creates) the kind's file in systemDir, validates it and converts it to
    // the expected record size where the mode calls for it.
    [[nodiscard]] RecordFileStatus openRecordFile(const std::string& systemDir, RecordFileKind kind,
                                                  const RecordFileOptions& options = {});
    // Record n into the record buffer (the known part of larger records).
    [[nodiscard]] bool readRecord(size_t n);
    // The record buffer, with the kind's signature, to record n; bytes of larger records
    // that this version does not know are left as they are.
    [[nodiscard]] bool writeRecord(size_t n);
    // Moves records n.. up by one and writes the record buffer at n (n == count appends).
    [[nodiscard]] bool insertRecord(size_t n);
    // Moves records n+1.. down by one and cuts the file. The record buffer is kept.
    [[nodiscard]] bool deleteRecord(size_t n);
    // The file is cut or extended to match when it is closed.
    [[nodiscard]] bool setRecordCount(uint16_t count);
    // Rewrites a changed header, fits the file to the record count and closes. False when
    // not open or when the final writes failed.
    [[nodiscard]] bool closeRecordFile();

    [[nodiscard]] bool isOpen() const { return file_.isOpen(); }
    RecordFileKind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    const RecordFileHeader& header() const { return header_; }
    uint16_t recordCount() const { return header_.recordCount; }
    size_t recordSize() const { return header_.recordSize; }
    unsigned maxExports() const { return maxExports_; }
    // errno of the last failure (0 for a file that ended early).
    [[nodiscard]] int error() const { return error_; }
    // The line after an error about the file: its path and the system's reason, else what the status says.
    [[nodiscard]] std::string failureDetail(RecordFileStatus status) const;

    // The record buffer: as large as the largest record of the kind.
    std::span<uint8_t> recordBuffer() { return buffer_; }
    AreaRecord& areaRecord() { return areaRecordIn(buffer_); }
    std::span<ExportEntry> exportEntries() { return exportEntriesIn(buffer_, maxExports_); }
    NodeRecord& nodeRecord() { return nodeRecordIn(buffer_); }

private:
    [[nodiscard]] RecordFileStatus validateAndConvert(uint16_t expected, const RecordFileOptions& options);
    RecordFileStatus fail(RecordFileStatus status);
    int64_t recordOffset(size_t n) const;
    size_t knownBytes() const;
    [[nodiscard]] bool moveRecord(size_t from, size_t to, std::vector<uint8_t>& scratch);
    [[nodiscard]] bool writeHeader();
    [[nodiscard]] bool fitFileToCount();
    bool ioFailed();

    File file_;
    std::string path_;
    RecordFileKind kind_ = RecordFileKind::nodes;
    unsigned maxExports_ = kMinExportsLimit;
    RecordFileHeader header_{};
    std::vector<uint8_t> buffer_;
    bool headerChanged_ = false;
    int error_ = 0;
};
