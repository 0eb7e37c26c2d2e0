#pragma once
// How the setup program turns whatever tolvo.cfg held into a record to edit.
#include <cstddef>
#include <cstdint>
#include <span>

#include "config/config_record.h"

struct SetupConfigLoad {
    ConfigRecord record;
    bool changed;  // leaving the setup program should offer to save
};

// tolvo.cfg existed and bytesRead is what could be read (only the first 18432 bytes count).
// Empty: a new record with the default command lines, unchanged. At most 8192 bytes: the
// older layout, upgraded and changed. Otherwise the bytes read, zero for the rest.
// Normalised for the setup program; the version check is the caller's next step.
SetupConfigLoad setupConfigFromFile(std::span<const std::byte> bytesRead, uint32_t nowUnix);

// tolvo.cfg is missing (or could not be closed after reading): a new record without
// command lines, counted as changed.
SetupConfigLoad setupConfigWithoutFile(uint32_t nowUnix);
