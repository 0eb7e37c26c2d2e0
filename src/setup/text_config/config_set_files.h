#pragma once
// Reading the configuration files of a system directory into a ConfigSet and writing one back as one
// change of the whole set (config/config_set_change.h).
#include <optional>
#include <string>

#include "config/records/record_file_header.h"
#include "setup/text_config/config_set.h"

struct ConfigSetRead {
    std::optional<ConfigSet> set;        // none when the files cannot be used; see error
    std::optional<ConfigRecord> config;  // tolvo.cfg, also when the record files cannot be used
    std::string error;
    bool configMissing = false;  // no tolvo.cfg at all
};

ConfigSetRead readConfigSet(const std::string& systemDir);

// Writes tolvo.cfg, tolvo.ar, tolvo.nod, and tolvo.ard and tolvo.pck when the set has them (an
// existing one it lacks is removed). Empty when done, else what failed. With the program lock held.
std::string writeConfigSet(const std::string& systemDir, const ConfigSet& set, uint32_t nowUnix);

// One record file as stored; a missing file leaves exists false and the image empty. Empty when read, else what is
// wrong with the file.
std::string readRecordFile(const std::string& systemDir, RecordFileKind kind, uint16_t recordSize,
                           RecordFileImage& image, bool& exists);
// The bytes of a record file holding the image's records.
std::vector<uint8_t> recordFileBytes(RecordFileKind kind, uint16_t recordSize, const RecordFileImage& image,
                                     uint32_t nowUnix);
