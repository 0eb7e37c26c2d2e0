#pragma once
// A file written for a request's answer under a working name (the new image of a settings file, a finished
// packet) that takes its real name only when the answer commits, so that a killed run has either made the change
// and sent the answer, or neither.
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_ops.h"

struct StagedFile {
    std::string from;                    // the working name, complete and synced before the commit
    std::string to;                      // the real name
    std::optional<FileIdentity> target;  // the real name's file as the working one was made from; none: absent
};

// "R ..." and back; false when the line is not one.
std::string encodeStagedFile(const StagedFile& staged);
[[nodiscard]] bool decodeStagedFile(std::string_view line, StagedFile& staged);

enum class StagedResult { done, failed };
// Renames the working file over the real one, when the real one is still what it was made from. A working file
// that is gone was renamed before a stop; one whose target changed since (another program saved it) is removed:
// that program's file wins. failed only when the rename itself failed and is to be tried again.
[[nodiscard]] StagedResult applyStagedFile(const StagedFile& staged);
