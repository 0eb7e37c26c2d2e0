#pragma once
// Unpacking a bundle inside the program with libarchive. Only plain top-level *.pkt and *.bcl
// members are written, under names chosen here, into a directory of the caller's; the bytes
// written stop at the setting's bound. Nothing is logged: the lines are handed back, so that
// an unpack may run in another thread while the toss goes on.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/builtin_archiver.h"
#include "transport/bundles/archive_type.h"

enum class BuiltInFormat : uint8_t { zip, lha, rar };

// The format the built-in reader takes the bundle for, by its detected type. Nothing when the reader has no format
// for it (ARC, ARJ, 7z and the rest).
[[nodiscard]] std::optional<BuiltInFormat> builtInFormat(ArchiverType type);

enum class BuiltInOutcome : uint8_t {
    complete,    // every member read
    damaged,     // some members skipped or the archive ends early; the good ones are written
    unreadable,  // not opened as an archive of its format
};

struct BuiltInNote {
    uint16_t category;
    std::string text;
};

struct BuiltInUnpack {
    BuiltInOutcome outcome = BuiltInOutcome::complete;
    size_t members = 0;  // headers read
    size_t written = 0;
    std::vector<BuiltInNote> notes;  // for the log, in order
};

[[nodiscard]] BuiltInUnpack unpackBuiltIn(const std::string& archivePath, std::string_view shownName,
                                          BuiltInFormat format, const std::string& filesDir,
                                          const BuiltInSetting& setting);
