#pragma once
// What the JAM layer takes from the configuration and the run.
#include <functional>
#include <string>

struct ConfigRecord;

struct JamSettings {
    bool mtAware = false;               // yield the processor once before each append
    std::string messageBaseDir;         // directory of echomail.jam, usable form ("" = current)
    bool updateTextAfterScan = false;   // marking sent stores the exported text
    unsigned lockTimeoutMs = 10000;     // how long an append waits for another writer's lock
    // Line-feed and soft-return removal for texts handed to Scan; none leaves them alone.
    std::function<void(std::string&)> cleanText;
};

enum class JamProgram { Tosser, Tools };

// Settings from the configuration record; cleanText is left for the caller to set.
JamSettings jamSettingsFromConfig(const ConfigRecord& cfg, JamProgram program);

void jamConfigure(JamSettings settings);
const JamSettings& jamSettings();
