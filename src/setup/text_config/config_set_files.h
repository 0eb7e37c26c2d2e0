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

// One record file read whole (exists false and nothing read when it is missing): empty when read,
// else what is wrong with it. Records of another size than recordSize are refused.
std::string readRecordFileImage(const std::string& systemDir, RecordFileKind kind, uint16_t recordSize,
                                RecordFileImage& image, bool& exists);
// The bytes of a record file: the header (the stored one when it had its own) and every record with its signature.
std::vector<uint8_t> recordFileImageBytes(RecordFileKind kind, uint16_t recordSize, const RecordFileImage& image,
                                          uint32_t nowUnix);
// tolvo.ar or tolvo.nod replaced whole as a change of the set (the old file whole until the new one is
// in place); empty when done, else what failed.
std::string writeRecordFileImage(const std::string& systemDir, RecordFileKind kind, uint16_t recordSize,
                                 const RecordFileImage& image, uint32_t nowUnix);
