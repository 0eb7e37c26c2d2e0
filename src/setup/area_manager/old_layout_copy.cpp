/*
 * Builds copies of the area and node records in an older file layout and writes them to a
 * directory of their own. oldLayoutAreas and oldLayoutNodes each return a whole file image, a
 * header from oldHeader followed by fixed-size records, and writeOldLayoutCopy puts such an image
 * on disk. The caller's records are left as they are; values the older layout has no room for are
 * cut or set to 0.
 */
#include "setup/area_manager/old_layout_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "config/records/area_record.h"
#include "config/records/node_record.h"
#include "config/records/record_file_header.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "setup/settings/setup_files.h"

namespace {

constexpr size_t kKeptFront = 247;                                   // bytes 0-246 stay where they are
constexpr size_t kOldExportCount = 64;                               // then 64 addresses without flags
constexpr size_t kOldTailOffset = kKeptFront + 8 * kOldExportCount;  // 759: the current bytes 247-323
constexpr size_t kTailSize = kOldAreaRecordSize - kOldTailOffset;    // 77

std::vector<uint8_t> oldHeader(RecordFileKind kind, uint16_t recordSize, size_t count, uint32_t nowUnix) {
    RecordFileHeader header = makeRecordFileHeader(kind, recordSize, nowUnix, nowUnix, static_cast<uint16_t>(count));
    std::string text(recordKindInfo(kind).headerText);
    text += "/conv\x1A";
    header.versionText.set(text);
    header.revision = 0x0100;
    std::vector<uint8_t> bytes(sizeof header);
    std::memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

// Exchanges the four flag bytes with the four notFlags bytes. A second call would undo the first,
// hence the securityOrder test in oldLayoutAreas.
void olderFlagOrder(SecurityEntry& entry) { std::swap_ranges(entry.flags, entry.flags + 4, entry.notFlags); }

}  // namespace

std::vector<uint8_t> oldLayoutAreas(std::span<const std::vector<uint8_t>> areas, unsigned maxExports,
                                    uint32_t nowUnix) {
    std::vector<uint8_t> bytes = oldHeader(RecordFileKind::areas, kOldAreaRecordSize, areas.size(), nowUnix);
    for (const std::vector<uint8_t>& stored : areas) {
        std::vector<uint8_t> current = stored;
        // area refers into current, so the changes made through it must come before the bytes are
        // copied to old.
        AreaRecord& area = areaRecordIn(current);
        if (area.originAka > 15) area.originAka = 0;
        if (area.securityOrder == kSecurityOrderCurrent) {
            olderFlagOrder(area.readSec);
            olderFlagOrder(area.writeSec);
            olderFlagOrder(area.sysopSec);
        }
        area.securityOrder = 0;
        // Only the low 16 bits fit: 0x00030001 becomes 0x0001.
        area.oldSeenByAkas = static_cast<uint16_t>(area.seenByAkas & 0xFFFF);
        std::vector<uint8_t> old(kOldAreaRecordSize, 0);
        std::memcpy(old.data(), current.data(), kKeptFront);
        const std::span<ExportEntry> exports = exportEntriesIn(current, maxExports);
        // Entry 63 lands at 247 + 8 * 63 = 751 and ends right before the tail at 759. Entries past
        // the first 64 are dropped, and places without an entry stay 0.
        for (size_t j = 0; j < std::min(kOldExportCount, exports.size()); ++j)
            std::memcpy(old.data() + kKeptFront + 8 * j, &exports[j].address, 8);
        std::memcpy(old.data() + kOldTailOffset, current.data() + kKeptFront, kTailSize);
        bytes.insert(bytes.end(), old.begin(), old.end());
    }
    return bytes;
}

std::vector<uint8_t> oldLayoutNodes(std::span<const std::vector<uint8_t>> nodes, uint32_t nowUnix) {
    std::vector<uint8_t> bytes = oldHeader(RecordFileKind::nodes, kOldNodeRecordSize, nodes.size(), nowUnix);
    for (const std::vector<uint8_t>& stored : nodes) {
        // Needs stored to hold at least kOldNodeRecordSize bytes; what follows them is left out.
        std::vector<uint8_t> old(stored.begin(), stored.begin() + kOldNodeRecordSize);
        // Serves just to read useAka; the change goes into old.
        NodeRecord record{};
        std::memcpy(&record, stored.data(), std::min(stored.size(), sizeof record));
        if (record.useAka > 15) old[offsetof(NodeRecord, useAka)] = 0;
        bytes.insert(bytes.end(), old.begin(), old.end());
    }
    return bytes;
}

OldCopyResult writeOldLayoutCopy(const ConfigRecord& cfg, const std::string& systemDir, std::string_view fileName,
                                 std::span<const uint8_t> bytes) {
    const std::string directory = oldCopyDirectory(cfg, systemDir);
    if (directory.empty()) return {};
    // In the system directory the copy would land on the current file of the same name.
    if (samePath(withoutTerminator(directory), withoutTerminator(systemDir)))
        return {OldCopyOutcome::sameDirectory, "AutoExport for Tolvo 1.02 format should be set to another directory"};
    const std::string path = resolveExisting(directory, fileName);
    const mode_t mode = fileName == "tolvo.nod" ? kSecretFileMode : kSharedFileMode;  // it holds the passwords
    const Status written =
        replaceFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), mode);
    if (!written) {
        const int error = written.errorNumber();
        // An error number of 0 is reported as EIO, so the message doesn't claim success.
        return {OldCopyOutcome::failed, "Can't write " + path + ": " + std::strerror(error != 0 ? error : EIO)};
    }
    return {OldCopyOutcome::written, {}};
}
