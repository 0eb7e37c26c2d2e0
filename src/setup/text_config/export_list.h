#pragma once
// The export list of an area as text: "2:5020/1.0", with " r/o", " w/o" or " lock" for its flag.
#include "setup/text_config/toml_library.h"

#include <span>
#include <vector>

#include "setup/text_config/byte_coverage.h"
#include "setup/text_config/field_codec.h"

// The rows of one entry of the list, offsets within ExportEntry: the address and the flag bits
// the editor sets. They are written as the one "exports" list, not as keys of their own.
const std::vector<StoredField>& exportEntryFields();

void dumpExports(std::span<const uint8_t> record, unsigned maxExports, toml::table& area, ByteCoverage& coverage);

// Stores the list; every address must be one of knownNodes.
void loadExports(const toml::table& area, std::span<uint8_t> record, unsigned maxExports,
                 std::span<const FtnAddress> knownNodes, ByteCoverage& coverage, LoadContext& context);
