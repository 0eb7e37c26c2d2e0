#pragma once
// TolconfW64 --dump and --load: the configuration of a system directory as text and back.
#include <optional>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "platform/program_lock.h"

#include "setup/text_config/field_codec.h"

// Writes the text to file (created 0600) or, without one, to stdout. Returns the exit code.
[[nodiscard]] int dumpCommand(const std::string& systemDir, const std::optional<std::string>& file,
                              SecretsInDump secrets);

enum class LoadMode { replaceFiles, checkOnly };

// Reads file, checks it and (replaceFiles) writes the configuration files under the program lock.
[[nodiscard]] int loadCommand(const std::string& systemDir, const std::string& file, LoadMode mode);

// The program locks of each configuration given (the one in force, one about to be written), taken in path order;
// false (said on stderr) when one cannot be had.
[[nodiscard]] bool takeLocks(std::vector<const ConfigRecord*> configs, std::vector<ProgramLock>& locks);
// takeLocks for the configuration in force in systemDir and toWrite (may be null). When the one in force named
// another lock once they were had (a change moved the message base directory meanwhile), they are taken again;
// only then may a change left behind be settled.
[[nodiscard]] bool takeLocksInForce(const std::string& systemDir, const ConfigRecord* toWrite,
                                    std::vector<ProgramLock>& locks);
// Completes or undoes a change of the configuration files that a stopped program left. With the locks.
[[nodiscard]] bool settleLeftChange(const std::string& systemDir);
