/*
 * Turns the option bits of a configuration record into plain flags and takes the base directory
 * from it, leaving the lock timeout and the sharing mode at their defaults.
 */
#include "msgbase/jam/jam_settings.h"

#include "common/text/field_text.h"
#include "config/config_options.h"
#include "config/directory_setting.h"

JamSettings jamSettingsFromConfig(const ConfigRecord& cfg, JamProgram program) {
    JamSettings settings;
    // The tools and the tosser have separate bits, so one record can give them different answers.
    uint16_t mtBit = program == JamProgram::Tools ? kGenTolkitMtAware : kGenTolvoMtAware;
    settings.mtAware = (cfg.genOptions & mtBit) != 0;
    settings.messageBaseDir = directorySetting(fieldText(cfg.messageBasePath));
    settings.updateTextAfterScan = (cfg.mbOptions & kMbUpdateTextAfterScan) != 0;
    settings.removeRe = (cfg.mbOptions & kMbRemoveRe) != 0;
    settings.cleanUps = TextCleanUps{(cfg.mbOptions & kMbRemoveLf) != 0, (cfg.mbOptions & kMbRemoveSoftCr) != 0};
    return settings;
}
