#include "config/records/record_conversion.h"

#include "config/records/area_record.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/locks.h"
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// The temporary inherits the original's permissions, except that the node file (which
// holds passwords) always gets owner-only access.
mode_t convertedMode(File& original, RecordFileKind kind) {
    if (kind == RecordFileKind::nodes) return kSecretFileMode;
    struct stat st {};
    return fstat(original.fd(), &st) == 0 ? (st.st_mode & 07777) : kSharedFileMode;
}

bool copyRecords(File& original, File& temp, const RecordFileHeader& oldHeader, const RecordConversion& conversion) {
    const size_t oldSize = oldHeader.recordSize;
    const size_t newSize = conversion.recordSize;
    // Big enough for either size; the export upgrade needs the whole older record too.
    std::vector<uint8_t> work(std::max({oldSize, newSize, size_t{1024}}));
    int64_t readAt = oldHeader.headerSize;
    int64_t writeAt = kRecordHeaderSize;
    for (size_t i = 0; i < oldHeader.recordCount; ++i) {
        std::fill(work.begin(), work.end(), uint8_t{0});
        if (!original.readFullyAt(work.data(), oldSize, readAt)) return false;
        if (conversion.upgradeExports) upgradeExportLayout(work, conversion.maxExports);
        if (!temp.writeFullyAt(work.data(), newSize, writeAt)) return false;
        readAt += static_cast<int64_t>(oldSize);
        writeAt += static_cast<int64_t>(newSize);
    }
    return true;
}

}  // namespace

std::string conversionTempPath(const std::string& path) {
    std::string_view name = fileNamePart(path);
    size_t dot = name.rfind('.');
    size_t stemEnd = path.size() - name.size() + (dot == std::string_view::npos ? name.size() : dot);
    return path.substr(0, stemEnd) + ".$$$";
}

bool convertRecordFile(File& original, const std::string& path, const RecordFileHeader& oldHeader,
                       const RecordConversion& conversion, File& converted, int& error) {
    const std::string tempPath = conversionTempPath(path);
    // Locked like the record files, so two conversions never share the temporary.
    File temp = openExclusive(tempPath, kOpenReadWrite | kOpenCreate, convertedMode(original, conversion.kind));
    if (!temp) {
        error = temp.error();
        return false;
    }
    auto abandon = [&](int cause) {
        error = cause;
        unlink(tempPath.c_str());
        return false;
    };
    // A stale temporary from an interrupted run may be longer or readable by others.
    if (!temp.truncate(0) || fchmod(temp.fd(), convertedMode(original, conversion.kind)) != 0)
        return abandon(temp.error() ? temp.error() : errno);

    RecordFileHeader header = makeRecordFileHeader(conversion.kind, conversion.recordSize, oldHeader.creationTime,
                                                   static_cast<uint32_t>(timeNow()), oldHeader.recordCount);
    if (!temp.writeFullyAt(&header, sizeof header, 0)) return abandon(temp.error());
    if (!copyRecords(original, temp, oldHeader, conversion))
        return abandon(original.error() ? original.error() : temp.error());
    if (!temp.sync()) return abandon(temp.error());
    if (const Status renamed = renameReplacing(tempPath, path); !renamed) return abandon(renamed.errorNumber());
    // The converted file is in place whatever the sync says: an entry the disk loses brings the old file back,
    // which the next open converts again.
    static_cast<void>(syncDirectoryOf(path));
    converted = std::move(temp);
    return true;
}
