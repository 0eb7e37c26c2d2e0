#pragma once
#include <string>

struct ConfigRecord;

// Copies path into "Outgoing backup" under its own file name, overwriting; logged either way.
// Does nothing when no backup directory is set. Returns false when the copy failed.
[[nodiscard]] bool backupOutgoingFile(const ConfigRecord& cfg, const std::string& path);
