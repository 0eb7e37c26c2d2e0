/*
 * Loads the new-area settings, starting from built-in values and overlaying record 0 of the file
 * when it can be read. The source in the result tells the caller which of the two it got. A file
 * whose header is rejected is deleted, while other failures leave it in place and return the
 * built-in values.
 */
#include "config/records/area_defaults.h"

#include <algorithm>
#include <cstring>

#include "config/records/record_file.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

namespace {

// These statuses condemn the file's contents and lead to its deletion. A new status falls to the
// default and keeps the file.
bool invalidFile(RecordFileStatus status) {
    switch (status) {
        case RecordFileStatus::shortHeader:
        case RecordFileStatus::badSignature:
        case RecordFileStatus::badHeaderSize:
        case RecordFileStatus::wrongFileType:
        case RecordFileStatus::recordSizeRefused: return true;
        default: return false;
    }
}

}  // namespace

AreaDefaultsLoad loadAreaDefaults(const std::string& systemDir, unsigned maxExports, AreaDefaultsReader reader) {
    AreaDefaultsLoad result;
    result.defaults.record().options = kAreaSecurity;
    const std::string path = resolveExisting(systemDir, recordKindInfo(RecordFileKind::areaDefaults).fileName);
    // Opening creates a missing file; nothing is written before the user saves.
    if (fileSize(path) < 0) return result;
    RecordFile file;
    RecordFileStatus status = file.openRecordFile(systemDir, RecordFileKind::areaDefaults,
                                                  RecordFileOptions{maxExports, reader == AreaDefaultsReader::setup});
    if (status == RecordFileStatus::ok) {
        // Taken even when no record can be read, so built-in settings can carry the file's
        // creation time.
        result.defaults.creationTime = file.header().creationTime;
        if (file.recordCount() > 0 && file.readRecord(0)) {
            std::span<uint8_t> buffer = file.recordBuffer();
            // The largest record, 512 + 10 x 256 = 3072 bytes, just fits. A shorter one leaves the
            // tail zero, and the preset options are overwritten either way.
            std::memcpy(result.defaults.bytes.data(), buffer.data(), std::min(buffer.size(), kAreaDefaultsBufferSize));
            result.source = AreaDefaultsSource::file;
        }
        static_cast<void>(file.closeRecordFile());  // read only
        return result;
    }
    if (invalidFile(status)) {
        static_cast<void>(deleteFile(path));  // one that stays is found invalid and given up again at the next start
        result.source = AreaDefaultsSource::builtInFileDeleted;
    }
    return result;
}
