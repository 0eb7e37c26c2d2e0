#pragma once
// Packing with the built-in archiver: ZIP only.
#include <cstdint>
#include <string>

#include "config/config_record.h"

// The compression slot of type names the built-in archiver.
[[nodiscard]] bool packsBuiltIn(const ConfigRecord& cfg, uint8_t archiverType);

// Adds the file to the bundle; the line for the log when it failed, else nothing. No logging: it may run in
// another thread.
[[nodiscard]] std::string packBuiltIn(uint8_t archiverType, const std::string& bundlePath, const std::string& filePath);

// The end of a built-in run in the calling thread: 0, or 1 with the failure logged.
[[nodiscard]] int builtInPackResult(const std::string& failure);
