#pragma once
// The whole configuration as one TOML document.
#include <string>

#include "setup/text_config/config_set.h"
#include "setup/text_config/field_codec.h"

struct [[nodiscard]] DumpResult {
    std::string text;
    std::string error;  // a configuration the text cannot describe
};

DumpResult dumpConfigText(const ConfigSet& set, SecretsInDump secrets);

// The area order of tolvo.ar: ascending by tag, byte by byte, as the setup program keeps it.
[[nodiscard]] bool areaTagBefore(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
// The node order of tolvo.nod: ascending by address.
[[nodiscard]] bool nodeAddressBefore(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
