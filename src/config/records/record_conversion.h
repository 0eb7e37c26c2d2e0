#pragma once
// Rewrites a record file with another record size through the temporary "tolvo.$$$".
#include "config/records/record_file_header.h"
#include "platform/file_handle.h"

#include <string>

struct RecordConversion {
    RecordFileKind kind = RecordFileKind::nodes;
    uint16_t recordSize = 0;  // of the new file
    unsigned maxExports = 0;
    bool upgradeExports = false;  // the old file has the older export layout
};

// "dir/tolvo.ar" -> "dir/tolvo.$$$".
std::string conversionTempPath(const std::string& path);

// Copies every record of the open original into the temporary in the new size (growing
// with zeros, losing the tail when shrinking), flushes it and renames it over path. On
// success converted is the new file, open and locked under path's name. On failure the
// temporary is removed, path still names the untouched original, and error has errno
// (0 for a file that ended early).
[[nodiscard]] bool convertRecordFile(File& original, const std::string& path, const RecordFileHeader& oldHeader,
                                     const RecordConversion& conversion, File& converted, int& error);
