/*
 * Loads and saves the setup program's files, and packs the area defaults and the users choice into
 * their stored form. Reading tells a missing configuration, which gets a fresh record, from an
 * unreadable one, which carries an errno. Single files are written through replaceWhole, while the
 * configuration and the area defaults can also go out together as one set. Both ways of saving the
 * defaults take their bytes from areaDefaultsBytes, so they produce the same layout.
 */
#include "setup/settings/setup_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/text/field_text.h"
#include "config/config_bytes.h"
#include "config/config_old_layout.h"
#include "config/config_set_change.h"
#include "config/directory_setting.h"
#include "config/records/record_file.h"
#include "config/records/record_file_header.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "setup/ui/field_checks.h"

namespace {

constexpr char kConfigName[] = "tolvo.cfg";

// Callers take 0 as success, so a failure that carries no error number is returned as EIO.
int replaceWhole(const std::string& path, std::string_view bytes) {
    const Status written = replaceFileAtomic(path, bytes);
    if (written) return 0;
    return written.errorNumber() != 0 ? written.errorNumber() : EIO;
}

std::string_view asText(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::string configFilePath(const std::string& systemDir) { return resolveExisting(systemDir, kConfigName); }

ConfigFileLoad loadConfigFile(const std::string& systemDir, uint32_t nowUnix) {
    ConfigFileLoad result;
    File file;
    if (!file.open(configFilePath(systemDir), kOpenRead)) {
        // Only ENOENT counts as no file, and state keeps its initial value, missing. Any other
        // open error must not lead to a fresh record, which a later save would put over the
        // existing file.
        if (file.error() == ENOENT) {
            result.load = setupConfigWithoutFile(nowUnix);
            return result;
        }
        result.state = ConfigFileState::unreadable;
        result.error = file.error();
        return result;
    }
    // At most one current record is read, so bytes beyond kConfigRecordSize in a longer file are
    // ignored.
    std::vector<std::byte> bytes(kConfigRecordSize);
    ssize_t n = file.read(bytes.data(), bytes.size());
    if (n < 0) {
        result.state = ConfigFileState::unreadable;
        result.error = file.error() != 0 ? file.error() : EIO;
        return result;
    }
    if (!file.close()) {  // as if there were no file: a new record, offered for saving
        result.load = setupConfigWithoutFile(nowUnix);
        return result;
    }
    // Cut to what was really read, so that setupConfigFromFile sees the true length of a short or
    // empty file and not the zero padding.
    bytes.resize(static_cast<size_t>(n));
    result.state = ConfigFileState::read;
    result.load = setupConfigFromFile(bytes, nowUnix);
    return result;
}

std::string oldCopyDirectory(const ConfigRecord& cfg, const std::string& systemDir) {
    std::string stored = directorySetting(fieldText(cfg.aeOldCfgPath));
    if (stored.empty()) return {};
    return resolvedPath(stored, systemDir);
}

int saveOldLayoutCopy(const std::string& directory, const ConfigRecord& cfg) {
    std::vector<std::byte> copy = oldLayoutCopy(cfg);
    return replaceWhole(resolveExisting(directory, kConfigName), asText(copy));
}

int fitAreaFileToMaxExports(const std::string& systemDir, unsigned maxExports) {
    const std::string path = resolveExisting(systemDir, recordKindInfo(RecordFileKind::areas).fileName);
    // Only a missing file ends here as success; for other failures the open below is left to
    // report the error.
    if (fileSize(path) < 0 && errno == ENOENT) return 0;
    RecordFile file;
    // The limit is clamped first, so a maxExports outside kMinExportsLimit to kMaxExportsLimit is
    // brought to the nearer bound.
    RecordFileStatus status =
        file.openRecordFile(systemDir, RecordFileKind::areas,
                            RecordFileOptions{std::clamp(maxExports, kMinExportsLimit, kMaxExportsLimit), true});
    if (status != RecordFileStatus::ok) return file.error() != 0 ? file.error() : EIO;
    // A failed close is an error too, even though the open succeeded.
    return file.closeRecordFile() ? 0 : (file.error() != 0 ? file.error() : EIO);
}

int saveAreaDefaults(const std::string& systemDir, const AreaDefaults& defaults, unsigned maxExports,
                     uint32_t nowUnix) {
    const RecordKindInfo& info = recordKindInfo(RecordFileKind::areaDefaults);
    return replaceWhole(resolveExisting(systemDir, info.fileName), areaDefaultsBytes(defaults, maxExports, nowUnix));
}

std::string saveConfigAndDefaults(const std::string& systemDir, const ConfigRecord& cfg, const AreaDefaults& defaults,
                                  uint32_t nowUnix) {
    const std::span<const std::byte> config = configBytes(cfg);
    const std::string areaDefaults = areaDefaultsBytes(defaults, cfg.maxExports, nowUnix);
    // The entries only point at the bytes of cfg and areaDefaults, so both must live until
    // replaceConfigSet returns.
    const NewConfigFile files[] = {
        {kConfigName, {reinterpret_cast<const uint8_t*>(config.data()), config.size()}, kSharedFileMode},
        {recordKindInfo(RecordFileKind::areaDefaults).fileName,
         {reinterpret_cast<const uint8_t*>(areaDefaults.data()), areaDefaults.size()},
         kSharedFileMode},
    };
    return replaceConfigSet(systemDir, files, {});
}

// Builds a header followed by exactly one record, whose size depends on maxExports. Defaults
// longer than the record are cut, and shorter ones leave the rest of it zero.
std::string areaDefaultsBytes(const AreaDefaults& defaults, unsigned maxExports, uint32_t nowUnix) {
    const RecordKindInfo& info = recordKindInfo(RecordFileKind::areaDefaults);
    const uint16_t recordSize = expectedRecordSize(RecordFileKind::areaDefaults, maxExports);
    // An existing creation time survives each save; zero means none was set, and the current time
    // is used.
    const uint32_t created = defaults.creationTime != 0 ? defaults.creationTime : nowUnix;
    RecordFileHeader header = makeRecordFileHeader(RecordFileKind::areaDefaults, recordSize, created, nowUnix, 1);
    std::string bytes(sizeof header + recordSize, '\0');
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + sizeof header, defaults.bytes.data(),
                std::min<size_t>(recordSize, defaults.bytes.size()));
    // Must follow the copy of the defaults: it overwrites the first two bytes of the record,
    // whatever they held.
    std::memcpy(bytes.data() + sizeof header, info.signature.data(), 2);
    return bytes;
}

// Without the aliases bit the handles bit is ignored, so kBbsForceHandles alone still reads as 0.
int usersChoiceOf(uint8_t bbsAttr) {
    if ((bbsAttr & kBbsAliasesAllowed) == 0) return 0;
    return (bbsAttr & kBbsForceHandles) != 0 ? 1 : 2;
}

// Both bits are cleared first and the other six kept. A choice other than 1 or 2 leaves them
// clear, which usersChoiceOf reads back as 0.
uint8_t withUsersChoice(uint8_t bbsAttr, int choice) {
    auto kept = static_cast<uint8_t>(bbsAttr & ~(kBbsAliasesAllowed | kBbsForceHandles));
    if (choice == 1) return static_cast<uint8_t>(kept | kBbsAliasesAllowed | kBbsForceHandles);
    if (choice == 2) return static_cast<uint8_t>(kept | kBbsAliasesAllowed);
    return kept;
}

std::string newAreasPath(const std::string& systemDir) { return resolveExisting(systemDir, "tolvo.bde"); }

// A file that cannot be opened or read counts as having no new areas. A trailing partial entry is
// dropped: 130 bytes give 130 / 61 = 2. The read limit caps the result at 3050 / 61 = 50.
size_t countNewAreas(const std::string& systemDir) {
    File file;
    if (!file.open(newAreasPath(systemDir), kOpenRead)) return 0;
    std::vector<char> bytes(kNewAreaReadLimit);
    ssize_t n = file.read(bytes.data(), bytes.size());
    return n > 0 ? static_cast<size_t>(n) / kNewAreaEntrySize : 0;
}
