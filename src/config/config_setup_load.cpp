/*
 * Builds the setup program's working record from file bytes or from defaults and ends each path
 * with the same normalisation. An old layout is upgraded first, so normaliseConfig sees the
 * current places.
 */
#include "config/config_setup_load.h"

#include <algorithm>

#include "config/config_bytes.h"
#include "config/config_defaults.h"
#include "config/config_normalise.h"
#include "config/config_old_layout.h"

SetupConfigLoad setupConfigFromFile(std::span<const std::byte> bytesRead, uint32_t nowUnix) {
    // Starts zeroed, so whatever a short file does not supply stays zero.
    SetupConfigLoad load{ConfigRecord{}, false};
    if (bytesRead.empty()) {
        load.record = newConfigRecord(nowUnix, ArchiverCommands::defaults);
    } else {
        const std::size_t used = std::min(bytesRead.size(), kConfigRecordSize);
        std::copy_n(bytesRead.begin(), used, configBytes(load.record).begin());
        // Size alone decides: 8192 bytes are upgraded, 8193 are not.
        if (used <= kOldLayoutMaxSize) {
            upgradeOldLayout(load.record);
            load.changed = true;
        }
    }
    normaliseConfig(load.record, ConfigProgram::setup);
    return load;
}

SetupConfigLoad setupConfigWithoutFile(uint32_t nowUnix) {
    SetupConfigLoad load{newConfigRecord(nowUnix, ArchiverCommands::none), true};
    normaliseConfig(load.record, ConfigProgram::setup);
    return load;
}
