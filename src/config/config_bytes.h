#pragma once
// Converting between tolvo.cfg bytes and ConfigRecord.
#include <cstddef>
#include <optional>
#include <span>

#include "config/config_record.h"

// The record held in exactly kConfigRecordSize bytes (what the tosser and the tools read);
// nullopt for any other size, which is the short-read failure.
[[nodiscard]] std::optional<ConfigRecord> configFromBytes(std::span<const std::byte> bytes);

// The record as it is stored, for the setup program's whole-file save.
std::span<const std::byte, kConfigRecordSize> configBytes(const ConfigRecord& cfg);
std::span<std::byte, kConfigRecordSize> configBytes(ConfigRecord& cfg);
