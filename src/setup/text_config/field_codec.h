#pragma once
// Stored fields to TOML values and back, with the checks of the setup program's field editors.
#include "setup/text_config/toml_library.h"

#include <span>
#include <string>
#include <string_view>

#include "common/address/ftn_address.h"
#include "setup/text_config/byte_coverage.h"
#include "setup/text_config/diagnostics.h"
#include "setup/text_config/stored_field.h"

enum class SecretsInDump { include, leaveOut };

struct DumpContext {
    std::span<const AkaEntry> akas;  // for AKA references: shown as the address where it is unique
    SecretsInDump secrets = SecretsInDump::include;
};

// Adds each field that has a text form to table (sub-tables by group) and marks the bits it accounts for.
void dumpFields(std::span<const StoredField> fields, std::span<const uint8_t> record, toml::table& table,
                ByteCoverage& coverage, const DumpContext& context);

struct LoadContext {
    std::span<const AkaEntry> akas;
    Diagnostics& diagnostics;
    std::string where;  // "[general]", "area FIDO.ECHO", ... for the messages
};

// Stores the fields present in table into record (which holds the values of missing keys). A
// missing secret is taken from fallback when that is not empty.
void loadFields(std::span<const StoredField> fields, const toml::table& table, std::span<uint8_t> record,
                std::span<const uint8_t> fallback, ByteCoverage& coverage, LoadContext& context);

// Keys of table, and of the sub-tables the fields name, that neither a field nor extraKeys knows.
void reportUnknownKeys(std::span<const StoredField> fields, const toml::table& table,
                       std::span<const std::string_view> extraKeys, LoadContext& context);

// The "unnamed" array of an entry: written when there is anything to carry, applied on load.
void dumpUnnamed(const ByteCoverage& coverage, std::span<const uint8_t> record, toml::table& table);
void loadUnnamed(const toml::table& table, std::span<uint8_t> record, const ByteCoverage& coverage,
                 LoadContext& context);

// Whether any bit a field names is set.
[[nodiscard]] bool fieldsHoldAnything(std::span<const StoredField> fields, std::span<const uint8_t> record);

// Seconds since 1970 as a UTC date-time.
toml::date_time tomlTime(uint32_t seconds);

unsigned lineOf(const toml::node& node);
unsigned lineOf(const toml::table& table, std::string_view key);

// Address forms of the text: "2:5020/1.0" (point optional when reading).
[[nodiscard]] std::optional<FtnAddress> parseTextAddress(std::string_view text);
