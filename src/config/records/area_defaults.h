#pragma once
// tolvo.ard: the settings new areas are made from (the setup program's editor, AddNew).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/records/area_record.h"

inline constexpr size_t kAreaDefaultsBufferSize = 3072;

struct AreaDefaults {
    alignas(8) std::array<uint8_t, kAreaDefaultsBufferSize> bytes{};
    uint32_t creationTime = 0;  // of the file, kept over saves
    AreaRecord& record() { return areaRecordIn(bytes); }
};

enum class AreaDefaultsSource { file, builtIn, builtInFileDeleted };
struct AreaDefaultsLoad {
    AreaDefaults defaults;
    AreaDefaultsSource source = AreaDefaultsSource::builtIn;
};

// The setup program rewrites a file of an older layout; the tools read it as it is.
enum class AreaDefaultsReader { setup, tools };

// Record 0 of tolvo.ard, else the built-in defaults ("Security" set). A file that is not a
// valid tolvo.ard is deleted; one that is only busy or unreadable is left alone.
AreaDefaultsLoad loadAreaDefaults(const std::string& systemDir, unsigned maxExports,
                                  AreaDefaultsReader reader = AreaDefaultsReader::setup);
