/*
 * Supplies the shared groundwork for exporting: reading area records, resolving output paths,
 * ordering areas, filling fixed-width fields and replacing output files. Paths come from
 * outputPath or outputFile, where an empty result means that nothing is configured, and
 * writeOutput then puts the finished bytes in place. Failed writes are reported through in.problem
 * as well as by the return value.
 */
#include "config/auto_export/export_input.h"

#include <algorithm>
#include <cstring>

#include "common/text/ascii_case.h"
#include "common/text/field_text.h"
#include "config/config_options.h"
#include "config/config_set_change.h"
#include "config/directory_setting.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

// The record must hold at least kAreaFixedSize bytes, or the unsigned subtraction wraps. The
// division drops an incomplete last entry, and maxExports caps the count. The span points into the
// record's own bytes, so it is valid only as long as they are.
std::span<const ExportEntry> ExportInput::exports(size_t n) const {
    std::span<const uint8_t> bytes = records[n];
    const size_t count = std::min<size_t>(maxExports, (bytes.size() - kAreaFixedSize) / kExportEntrySize);
    return {reinterpret_cast<const ExportEntry*>(bytes.data() + kAreaFixedSize), count};
}

bool isActiveArea(const AreaRecord& area) { return (area.options & kAreaActive) != 0; }
bool isLocalArea(const AreaRecord& area) { return (area.options & kAreaLocal) != 0; }
bool hasJamBase(const AreaRecord& area) { return !area.jamBase.empty(); }
bool isHudsonArea(const AreaRecord& area) {
    return !hasJamBase(area) && area.board >= 1 && area.board <= kHudsonBoards;
}

// Bit 0 is A and bit 25 is Z; higher bits are ignored. For mask 0x0A this gives B, and
// highestGroupLetter gives D.
char lowestGroupLetter(uint32_t groupMask, char none) {
    for (int bit = 0; bit < 26; ++bit)
        if (groupMask & (1u << bit)) return static_cast<char>('A' + bit);
    return none;
}

char highestGroupLetter(uint32_t groupMask, char none) {
    for (int bit = 25; bit >= 0; --bit)
        if (groupMask & (1u << bit)) return static_cast<char>('A' + bit);
    return none;
}

// Returns AKA indexes, not board numbers. Boards 5, 0, 5, 7 give AKAs 0 and 3: zero is unused and
// the repeated 5 stays with the lower AKA.
std::vector<int> uniqueNetmailBoards(const ConfigRecord& cfg) {
    std::vector<int> akas;
    for (int k = 0; k < kAkaCount; ++k) {
        const uint16_t board = cfg.netmailBoard[k];
        if (board == 0) continue;
        if (std::none_of(akas.begin(), akas.end(), [&](int lower) { return cfg.netmailBoard[lower] == board; }))
            akas.push_back(k);
    }
    return akas;
}

// An index out of range gives a default address instead of reading past the list.
FtnAddress akaAddress(const ConfigRecord& cfg, unsigned index) {
    return index < static_cast<unsigned>(kAkaCount) ? FtnAddress(cfg.akaList[index].address) : FtnAddress{};
}

std::string outputPath(const ExportInput& in, const char (&directory)[48], std::string_view name) {
    const std::string dir = directorySetting(fieldText(directory));
    if (dir.empty()) return {};
    // A relative directory is taken from the system directory, not from the current one.
    const std::string resolved = dir.front() == '/' ? dir : joinPath(in.systemDir, dir);
    return joinPath(resolved, name);
}

std::string outputFile(const ExportInput& in, const char (&file)[48]) {
    const std::string_view name = fieldText(file);
    if (name.empty()) return {};
    return name.front() == '/' ? std::string(name) : joinPath(in.systemDir, name);
}

bool writeOutput(const ExportInput& in, const std::string& path, std::string_view bytes, std::string_view message) {
    // The temporaries of an earlier write of this file that was stopped go first.
    const std::string name(fileNamePart(path));
    const std::string dir(directoryPart(path));
    // A bare file name has no directory part, so the current directory is searched. Failed
    // deletions are ignored and don't stop the write.
    for (const std::string& entry : listDirectory(
             dir.empty() ? "." : dir, [&name](std::string_view e) { return isStoppedWriteTemporary(e, name); }))
        (void)deleteFile(joinPath(dir, entry));
    const Status written = replaceFileAtomic(path, bytes);
    if (written) return true;
    const int error = written.errorNumber();
    // An error number of 0 is reported as EIO, so the message never gives success as the reason.
    in.problem(std::string(message) + " (" + path + ": " + std::strerror(error != 0 ? error : EIO) + ")");
    return false;
}

// Returns indexes of all records, refused ones included, so the caller has to filter.
std::vector<size_t> folderOrder(const ExportInput& in) {
    std::vector<size_t> order;
    order.reserve(in.areaCount());
    if ((in.cfg.genOptions & kGenFolderUseComment) == 0) {
        for (size_t n = 0; n < in.areaCount(); ++n) order.push_back(n);
        return order;
    }
    std::vector<std::string> keys;
    for (size_t n = 0; n < in.areaCount(); ++n) {
        const AreaRecord& a = in.area(n);
        std::string key(a.comment.empty() ? a.areaName.view() : a.comment.view());
        // Upper-casing the keys makes the order ignore ASCII case.
        for (char& c : key) c = toUpperAscii(c);
        keys.push_back(std::move(key));
    }
    for (size_t n = 0; n < in.areaCount(); ++n) {
        // Before the first placed key that is not smaller: among equal keys the later record comes first.
        const auto at =
            std::partition_point(order.begin(), order.end(), [&](size_t placed) { return keys[placed] < keys[n]; });
        // Inserting at that point keeps the order sorted, which the next binary search needs. Keys
        // B, A, B give records 1, 2, 0.
        order.insert(at, n);
    }
    return order;
}

// Text that fills the field gets no terminating zero: "ABCDEF" in width 4 stores ABCD and returns
// 4, so the returned length is what marks the end.
size_t putField(char* field, size_t width, std::string_view text) {
    const size_t n = std::min(width, text.size());
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, width - n);
    return n;
}
