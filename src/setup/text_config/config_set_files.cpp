/*
 * Moves the configuration of a system directory between its files and memory. Reading starts with
 * tolvo.cfg, because its Max exports fixes the record size the area files must have, then takes
 * the record files and the pack rules, and stops at the first error. Writing builds the bytes of
 * the whole set before it touches the directory, then hands them to replaceConfigSet in one call
 * together with the names to remove. A stored header is kept apart only when it differs from the
 * one makeRecordFileHeader builds, so that a read followed by a write gives it back.
 */
#include "setup/text_config/config_set_files.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "config/config_bytes.h"
#include "config/config_set_change.h"
#include "config/config_setup_load.h"
#include "config/config_version.h"
#include "config/records/area_record.h"
#include "config/records/node_record.h"
#include "config/records/record_file_header.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

namespace {

// Larger files than any of ours are refused before they are read.
constexpr std::size_t kLargestRecordFile = 64u << 20;

// A missing file has exists false and no error. A file that opens but is too large or can't be
// read has exists true and an error, so callers must look at error first.
struct WholeFile {
    bool exists = false;
    std::vector<uint8_t> bytes;
    std::string error;
};

WholeFile readWholeFile(const std::string& path, std::size_t limit) {
    WholeFile result;
    File file;
    if (!file.open(path, kOpenRead)) {
        // Absence is no error here: each caller decides whether it can do without the file.
        if (file.error() != ENOENT) result.error = "Can't read " + path + ": " + file.errorText();
        return result;
    }
    result.exists = true;
    const int64_t size = file.size();
    // Tested before the resize, so the limit also bounds the memory taken. A negative size, a
    // failed query, ends here too and never reaches the cast below.
    if (size < 0 || static_cast<uint64_t>(size) > limit) {
        result.error = path + " is larger than any configuration file";
        return result;
    }
    result.bytes.resize(static_cast<std::size_t>(size));
    // The count is compared with the size, so a short read is an error and not a file with zeros
    // at its end.
    if (file.read(result.bytes.data(), result.bytes.size()) != size) result.error = "Can't read " + path;
    return result;
}

}  // namespace

// The image is filled only after the header and the length have passed, so a refused file leaves
// it as the caller gave it. exists is set before that and is true for a refused file as well.
std::string readRecordFileImage(const std::string& systemDir, RecordFileKind kind, uint16_t recordSize,
                                RecordFileImage& image, bool& exists) {
    const RecordKindInfo& info = recordKindInfo(kind);
    const std::string path = resolveExisting(systemDir, info.fileName);
    WholeFile file = readWholeFile(path, kLargestRecordFile);
    exists = file.exists;
    if (!file.error.empty() || !file.exists) return file.error;
    // The image keeps its zero times and has no records; recordFileImageBytes later turns that
    // into a new header with the present time.
    if (file.bytes.empty()) return {};  // the programs give an empty file a fresh header
    RecordFileHeader header;
    if (file.bytes.size() < sizeof header) return path + ": the header is cut short";
    std::memcpy(&header, file.bytes.data(), sizeof header);
    // Magic and header size come first, because the type, size and count tested below mean
    // something only in a header of this layout.
    if (header.versionText.view().substr(0, kRecordFileMagic.size()) != kRecordFileMagic ||
        header.headerSize != kRecordHeaderSize)
        return path + ": not a record file of this system";
    if (header.fileType != info.fileType) return path + ": a record file of another kind";
    // Max exports decides the length of an area record, so a file with another record size would
    // be cut at the wrong places.
    if (header.recordSize != recordSize)
        return path + ": records of " + std::to_string(header.recordSize) + " bytes where Max exports gives " +
               std::to_string(recordSize) + "; the setup program converts the file when Max exports changes";
    // The count is widened before the multiplication. This test is what keeps the slices below
    // inside the buffer; bytes behind the last counted record are accepted and dropped.
    if (file.bytes.size() < kRecordHeaderSize + std::size_t{header.recordCount} * recordSize)
        return path + ": holds fewer records than its header counts";
    image.creationTime = header.creationTime;
    image.updateTime = header.updateTime;
    // Built with the file's own times and count, so these can't cause a difference: what remains
    // is a header that this code would write otherwise.
    const RecordFileHeader ours =
        makeRecordFileHeader(kind, recordSize, header.creationTime, header.updateTime, header.recordCount);
    if (std::memcmp(&ours, &header, sizeof header) != 0)
        image.headerBytes.assign(file.bytes.begin(), file.bytes.begin() + kRecordHeaderSize);
    // Record n starts at the header size plus n times recordSize: with records of 100 bytes,
    // record 2 begins 200 bytes behind the header.
    for (std::size_t n = 0; n < header.recordCount; ++n) {
        const auto begin = file.bytes.begin() + static_cast<std::ptrdiff_t>(kRecordHeaderSize + n * recordSize);
        image.records.emplace_back(begin, begin + recordSize);
    }
    return {};
}

// Each record must already have recordSize bytes and room for the signature; neither is checked
// here.
std::vector<uint8_t> recordFileImageBytes(RecordFileKind kind, uint16_t recordSize, const RecordFileImage& image,
                                          uint32_t nowUnix) {
    // These times serve only a header built anew. A stored header copied below brings its own
    // times, whatever the image's time members say.
    const uint32_t created = image.creationTime ? image.creationTime : nowUnix;
    const uint32_t updated = image.updateTime ? image.updateTime : nowUnix;
    const auto count = static_cast<uint16_t>(image.records.size());
    RecordFileHeader header = makeRecordFileHeader(kind, recordSize, created, updated, count);
    // Tests for a stored header and guards the copy at once, as headerBytes is empty when there is
    // none. Count and record size are then set again, because the records may have changed since
    // the header was read.
    if (image.headerBytes.size() == sizeof header) {
        std::memcpy(&header, image.headerBytes.data(), sizeof header);
        header.recordCount = count;
        header.recordSize = recordSize;
    }
    std::vector<uint8_t> bytes(sizeof header);
    std::memcpy(bytes.data(), &header, sizeof header);
    const std::string_view signature = recordKindInfo(kind).signature;
    for (const std::vector<uint8_t>& record : image.records) {
        // An offset and not a pointer, since the insert can move the buffer.
        const std::size_t at = bytes.size();
        bytes.insert(bytes.end(), record.begin(), record.end());
        // Overwrites the start of the record, so a record made from text gets its signature
        // without the loader having to know it.
        std::memcpy(bytes.data() + at, signature.data(), signature.size());
    }
    return bytes;
}

namespace {

// Keeps the permission bits of a file that is there, so replacing it doesn't undo what the owner
// set; the mask drops the file type (0100640 gives 0640). The fallback is for new files.
mode_t keptMode(const std::string& path, mode_t fallback) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    return fallback;
}

}  // namespace

// Record sizes must be computed from this value and not from the raw field: a stored 10 gives 64,
// a stored 100 stays 100.
unsigned effectiveMaxExports(const ConfigRecord& config) {
    return config.maxExports < kMinExportsLimit ? kMinExportsLimit : config.maxExports;
}

// Fills config as soon as tolvo.cfg is accepted and set only when everything could be read. A
// caller can thus still use the settings when a record file is refused.
ConfigSetRead readConfigSet(const std::string& systemDir) {
    ConfigSetRead result;
    ConfigSet set;
    // Before the lock a change that has its marker counts with its new tolvo.cfg.
    const std::string configPath = configPathBeforeLock(systemDir);
    // The limit leaves room for a file of another size, which goes to setupConfigFromFile below
    // instead of being refused here.
    const WholeFile cfg = readWholeFile(configPath, kConfigRecordSize * 2);
    if (!cfg.error.empty()) {
        result.error = cfg.error;
        return result;
    }
    if (!cfg.exists) {
        result.configMissing = true;
        result.error = "There is no tolvo.cfg in " + systemDir;
        return result;
    }
    const auto bytes = std::as_bytes(std::span(cfg.bytes));
    if (cfg.bytes.size() == kConfigRecordSize) {
        set.config = *configFromBytes(bytes);
    } else {
        // Older and damaged files are taken as the setup program takes them.
        set.config = setupConfigFromFile(bytes, static_cast<uint32_t>(std::time(nullptr))).record;
    }
    // Asked of the record and not of the file, so a record that setupConfigFromFile made has to
    // pass as well.
    if (setupConfigVersion(configBytes(set.config)) != ConfigVersionStatus::accepted) {
        result.error = "tolvo.cfg was not created by Tolconf version 0.90/0.92/0.94/0.96";
        return result;
    }
    // Must come before the record sizes are worked out from this number.
    if (set.config.maxExports > kMaxExportsLimit) {
        result.error = "tolvo.cfg: Max exports is " + std::to_string(set.config.maxExports) + " (at most 256)";
        return result;
    }
    result.config = set.config;
    const uint16_t areaSize = areaRecordSize(effectiveMaxExports(set.config));
    bool exists = false;
    // A missing areas or nodes file is accepted: exists is not looked at, and the image stays
    // empty.
    for (const auto& [kind, image] :
         {std::pair{RecordFileKind::areas, &set.areas}, std::pair{RecordFileKind::nodes, &set.nodes}}) {
        result.error = readRecordFileImage(systemDir, kind, expectedRecordSize(kind, effectiveMaxExports(set.config)),
                                           *image, exists);
        if (!result.error.empty()) return result;
    }
    // Read into a local first, so that areaDefaults is engaged only when the file exists. An
    // existing but empty file counts, and writeConfigSet will then write it again instead of
    // removing it.
    RecordFileImage defaults;
    result.error = readRecordFileImage(systemDir, RecordFileKind::areaDefaults, areaSize, defaults, exists);
    if (!result.error.empty()) return result;
    if (exists) set.areaDefaults = std::move(defaults);

    const WholeFile pack = readWholeFile(resolveExisting(systemDir, kPackRulesFileName), kPackRulesFileSize * 4);
    if (!pack.error.empty()) {
        result.error = pack.error;
        return result;
    }
    if (pack.exists) {
        PackRulesFile rules{};
        // A shorter file fills only the front and the rest of rules keeps its initial value; of a
        // longer one the tail is dropped.
        std::memcpy(&rules, pack.bytes.data(), std::min(pack.bytes.size(), sizeof rules));
        set.packRules = rules;
    }
    result.set = std::move(set);
    return result;
}

// An optional part that the set lacks goes on the removal list; leaving it out of both lists would
// keep the old file beside the new set.
std::string writeConfigSet(const std::string& systemDir, const ConfigSet& set, uint32_t nowUnix) {
    const uint16_t areaSize = areaRecordSize(effectiveMaxExports(set.config));
    // Holds the bytes of each file until the change is done.
    struct Pending {
        std::string_view name;
        std::vector<uint8_t> bytes;
        mode_t mode;
    };
    std::vector<Pending> pending;
    std::vector<std::string_view> removals;
    // The mode passed in counts only for a file that doesn't exist yet; see keptMode.
    const auto add = [&](std::string_view name, std::vector<uint8_t> bytes, mode_t mode) {
        pending.push_back({name, std::move(bytes), keptMode(resolveExisting(systemDir, name), mode)});
    };
    const auto configView = configBytes(set.config);
    const auto* configData = reinterpret_cast<const uint8_t*>(configView.data());
    add("tolvo.cfg", std::vector<uint8_t>(configData, configData + configView.size()), kSharedFileMode);
    add("tolvo.ar", recordFileImageBytes(RecordFileKind::areas, areaSize, set.areas, nowUnix), kSharedFileMode);
    // The node record size doesn't depend on Max exports. This is the one file whose fallback mode
    // is kSecretFileMode.
    add("tolvo.nod", recordFileImageBytes(RecordFileKind::nodes, kNodeRecordSize, set.nodes, nowUnix), kSecretFileMode);
    if (set.areaDefaults)
        add("tolvo.ard", recordFileImageBytes(RecordFileKind::areaDefaults, areaSize, *set.areaDefaults, nowUnix),
            kSharedFileMode);
    else
        removals.push_back("tolvo.ard");
    if (set.packRules) {
        const auto* data = reinterpret_cast<const uint8_t*>(&*set.packRules);
        add(kPackRulesFileName, std::vector<uint8_t>(data, data + sizeof(PackRulesFile)), kSharedFileMode);
    } else {
        removals.push_back(kPackRulesFileName);
    }
    std::vector<NewConfigFile> files;
    // pending is complete before this loop and lives until replaceConfigSet returns, so its bytes
    // stay in place for the whole change.
    for (const Pending& p : pending) files.push_back({p.name, p.bytes, p.mode});
    return replaceConfigSet(systemDir, files, removals);
}

// recordSize goes into the header as given and is not compared with tolvo.cfg. The caller must
// pass the size that fits the present Max exports, or readRecordFileImage will refuse the file.
std::string writeRecordFileImage(const std::string& systemDir, RecordFileKind kind, uint16_t recordSize,
                                 const RecordFileImage& image, uint32_t nowUnix) {
    const std::string_view name = recordKindInfo(kind).fileName;
    const mode_t fallback = kind == RecordFileKind::nodes ? kSecretFileMode : kSharedFileMode;
    const std::vector<uint8_t> bytes = recordFileImageBytes(kind, recordSize, image, nowUnix);
    const NewConfigFile files[] = {{name, bytes, keptMode(resolveExisting(systemDir, name), fallback)}};
    return replaceConfigSet(systemDir, files, {});
}
