#pragma once
// What the JAM layer takes from the configuration and the run.
#include <string>

#include "common/message/message_lines.h"
#include "msgbase/base_sharing.h"

struct ConfigRecord;

struct JamSettings {
    bool mtAware = false;                   // yield the processor once before each append
    std::string messageBaseDir;             // directory of echomail.jam, usable form ("" = current)
    bool updateTextAfterScan = false;       // marking sent stores the exported text
    bool removeRe = false;                  // a stored subject loses its "Re:"
    unsigned lockTimeoutMs = 10000;         // how long an append waits for another writer's lock
    BaseSharing sharing = BaseSharing::on;  // byte locks must work while it is on
    TextCleanUps cleanUps;                  // applied to texts handed to Scan
};

enum class JamProgram { Tosser, Tools };

// Settings from the configuration record.
JamSettings jamSettingsFromConfig(const ConfigRecord& cfg, JamProgram program);
