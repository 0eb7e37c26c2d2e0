/*
 * Carries a renumbering of messages over to the pointers in lastread.bbs and users.bbs. The gaps
 * in the old-to-new map are filled first, then each file is copied block by block into a work
 * file, with its pointers replaced in memory on the way. The real files are only read here; a work
 * file and its target join the caller's list once the copy is complete. The map comes from the
 * header rewrite, so that has to run before this.
 */
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "config/config_record.h"
#include "msgbase/hudson_maint/hudson_maint_state.h"
#include "msgbase/hudson_maint/hudson_maint_work.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"

namespace {

constexpr size_t kLastreadBlock = 614400;
constexpr size_t kUserRecordLong = 1016;  // BBS programs 4 to 7
constexpr size_t kUserPointerLong = 452;
constexpr size_t kUserRecordShort = 158;
constexpr size_t kUserPointerShort = 130;

// Removed messages map to the new number of the message before them.
std::vector<uint16_t> filledMap(const std::vector<uint16_t>& map) {
    std::vector<uint16_t> filled = map;
    // Going upwards lets a run of gaps take over one value: {0, 1, 0, 0, 2} becomes {0, 1, 1, 1,
    // 2}. Entries before the first numbered message stay 0.
    for (size_t n = 1; n < filled.size(); ++n)
        if (filled[n] == 0) filled[n] = filled[n - 1];
    return filled;
}

uint16_t mapped(const std::vector<uint16_t>& map, uint32_t number) {
    // Clamping keeps a pointer read from disk inside a map of kHudsonMaintMapLast + 1 entries:
    // 40000 uses entry 32759, and 65541 counts as 5.
    return map[std::min<uint32_t>(number & 0xFFFF, kHudsonMaintMapLast)];
}

void warn(const char* format, const std::string& path) { logPrintf(LOG_ALWAYS, format, printableText(path).c_str()); }

// Copies path into its work file with every pointer mapped. False (warned) when it cannot be read; a work file
// that cannot be written ends the run, since the pointers must change with the numbers or not at all.
template <typename MapBlock>
bool copyMapped(const std::string& path, const std::string& work, size_t block, MapBlock mapBlock) {
    File from;
    if (!from.open(path, kOpenRead)) {
        warn("Warning: can't open file: %s for update", path);
        return false;
    }
    File to;
    if (!to.open(work, kOpenWrite | kOpenCreate | kOpenTruncate)) maintWriteFailed(work, to.error());
    std::vector<uint8_t> bytes(block);
    for (int64_t at = 0;; at += static_cast<int64_t>(block)) {
        const ssize_t got = from.readAt(bytes.data(), block, at);
        if (got < 0) {
            warn("Warning: can't read file: %s", path);
            // The work file is incomplete at this point; returning false keeps the caller from
            // listing it as a replacement.
            return false;
        }
        if (got == 0) break;
        mapBlock(std::span<uint8_t>(bytes.data(), static_cast<size_t>(got)));
        if (!to.writeFully(bytes.data(), static_cast<size_t>(got))) maintWriteFailed(work, to.error());
    }
    if (!to.close()) maintWriteFailed(work, to.error());
    return true;
}

void mapU16(std::span<uint8_t> bytes, size_t at, const std::vector<uint16_t>& map) {
    uint16_t value;
    // memcpy, because a pointer inside a byte buffer need not be aligned for its type.
    std::memcpy(&value, bytes.data() + at, sizeof value);
    value = mapped(map, value);
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

void mapU32(std::span<uint8_t> bytes, size_t at, const std::vector<uint16_t>& map) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    value = mapped(map, value);
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

}  // namespace

void renumberUserPointers(const MaintState& state, const MaintOutput& output, std::vector<HudsonWorkFile>& files) {
    const std::vector<uint16_t> map = filledMap(output.numberMap);
    const std::string lastread = resolveExisting(state.baseDir, "lastread.bbs");
    if (fileSize(lastread) >= 0) {
        maintProgress("Updating lastread.bbs...");
        const std::string work = hudsonWorkPath(state.baseDir, kHudsonLastreadWorkName);
        const bool copied = copyMapped(lastread, work, kLastreadBlock, [&map](std::span<uint8_t> bytes) {
            // The block size is even, so no pointer straddles two full blocks; an odd last byte is
            // copied unchanged.
            for (size_t at = 0; at + 1 < bytes.size(); at += 2) mapU16(bytes, at, map);
        });
        if (copied) files.push_back({work, lastread});
    } else {
        warn("Warning: can't open file: %s for update", lastread);
    }
    const std::string users = resolveExisting(state.baseDir, "users.bbs");
    const int64_t size = fileSize(users);
    if (size < 0) return;
    maintProgress("Updating users.bbs...");
    const unsigned bbs = state.request.config.bbsProgram;
    const bool longRecords = bbs >= 4 && bbs <= 7;
    const size_t record = longRecords ? kUserRecordLong : kUserRecordShort;
    // With the wrong record length the offsets would hit other fields, so a size that does not
    // divide evenly stops here, before any work file exists. 1580 bytes pass as ten short records
    // but not as long ones.
    if (size % static_cast<int64_t>(record) != 0) {
        std::putchar('\n');
        logMessage("Incorrect users.bbs version, check BBS program settings!", LOG_ALWAYS);
        return;
    }
    const std::string work = hudsonWorkPath(state.baseDir, kHudsonUsersWorkName);
    // Blocks of 64 whole records keep every pointer at a fixed offset from a record start within
    // the block.
    const bool copied = copyMapped(users, work, record * 64, [&](std::span<uint8_t> bytes) {
        for (size_t at = 0; at + record <= bytes.size(); at += record) {
            if (longRecords)
                mapU32(bytes, at + kUserPointerLong, map);
            else
                mapU16(bytes, at + kUserPointerShort, map);
        }
    });
    if (copied) files.push_back({work, users});
}
