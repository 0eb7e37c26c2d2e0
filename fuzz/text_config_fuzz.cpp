// The TOML loader on any bytes: it never crashes, and what it accepts dumps to a text that loads
// to the same configuration.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "setup/text_config/text_dump.h"
#include "setup/text_config/text_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TextLoadResult loaded = loadConfigText(text, "fuzz.toml", nullptr, 1700000000);
    if (!loaded.set) return 0;
    const DumpResult first = dumpConfigText(*loaded.set, SecretsInDump::include);
    if (!first.error.empty()) return 0;
    const TextLoadResult again = loadConfigText(first.text, "dump.toml", nullptr, 1700000000);
    if (!again.set) std::abort();  // a dump must always load
    const DumpResult second = dumpConfigText(*again.set, SecretsInDump::include);
    if (second.text != first.text) std::abort();
    return 0;
}
