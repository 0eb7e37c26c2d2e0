// The binary area files of other tossers and the mailer's folder file: fixed records at fixed offsets.
#include <cstdint>
#include <string>
#include <vector>

#include "setup/imports/area_sources.h"
#include "setup/imports/source_bytes.h"

namespace {

using BoardCheck = AreaImportList::BoardCheck;

// A record of this run's size, all zero, with its tag and comment (the tag when the comment is empty).
std::vector<uint8_t> namedArea(AreaSource& to, const std::string& tag, const std::string& comment) {
    std::vector<uint8_t> record = to.list.blankRecord();
    AreaRecord& area = areaRecordIn(record);
    area.areaName.set(tag);
    area.comment.set(comment.empty() ? tag : comment);
    return record;
}

// Export entries of entrySize bytes from at, up to the first with zone 0.
void takeExports(AreaSource& to, std::vector<uint8_t>& record, const SourceRecord& from, size_t at, size_t count,
                 size_t entrySize) {
    for (size_t i = 0; i < count; ++i) {
        const FtnAddress address = from.address(at + i * entrySize);
        if (address.zone == 0) break;
        to.list.addExport(record, importedAddress(to.place, address), kMaxBinaryExports);
    }
}

}  // namespace

ReadResult readFolderFd(std::span<const uint8_t> source, AreaSource& to) {
    constexpr size_t kSize = 122;
    ReadResult result;
    SourceRecord in;
    for (uint64_t offset = 0; recordAt(source, offset, kSize, in); offset += kSize) {
        const uint32_t behaviour = in.u32(107);
        const bool hudson = (behaviour & 0x10000000) != 0;
        if ((behaviour & 0x80000000) == 0 || (!hudson && (behaviour & 0x01000000) == 0)) continue;
        std::vector<uint8_t> record = areaFromDefaults(to);
        AreaRecord& area = areaRecordIn(record);
        area.board = hudson ? in.u16(120) : 0;
        if (!hudson) area.jamBase.set(in.text(0, 60));
        const std::string title = in.text(65, 50);
        area.comment.set(title);
        area.areaName.set(upperCased(title));
        area.groupMask = 1;
        area.options |= kAreaAreaFix;
        if ((behaviour & 0x04) != 0) area.options |= kAreaActive;
        if ((behaviour & 0x10) != 0) area.options |= kAreaPrivate;
        area.originAka = in.u8(119) & 0x0F;
        if (!insertArea(to, std::move(record), BoardCheck::before, "Too many areas listed in Areas.BBS", result))
            return result;
    }
    return result;
}

ReadResult readTosScanAreas(std::span<const uint8_t> source, AreaSource& to) {
    constexpr size_t kSize = 650;
    ReadResult result;
    SourceRecord in;
    for (uint64_t offset = 4; recordAt(source, offset, kSize, in); offset += kSize) {
        const uint8_t flags = in.u8(102);
        if ((flags & 0x10) != 0 || in.u32(596) != 0) continue;
        std::vector<uint8_t> record = namedArea(to, in.text(0, 50), in.text(600, 50));
        AreaRecord& area = areaRecordIn(record);
        if ((flags & 0x04) == 0) area.board = in.u8(589);
        area.options = kAreaActive | kAreaAreaFix;
        if ((flags & 0x80) != 0) area.options |= kAreaPrivate;
        if ((flags & 0x02) != 0) area.options |= kAreaSecurity;
        if ((flags & 0x40) != 0) area.options |= kAreaTinySeenBy;
        area.groupMask = groupBitOfLetter(in.u8(588));
        area.originAka = in.u8(590) & 0x0F;
        area.maxMsgs = in.u16(592);
        area.daysOld = in.u16(594);
        takeExports(to, record, in, 104, 60, 8);
        if (!insertArea(to, std::move(record), BoardCheck::after, "Too many areas listed in AreaFile.FD", result))
            return result;
    }
    return result;
}

ReadResult readGEchoAreas(std::span<const uint8_t> source, AreaSource& to) {
    ReadResult result;
    SourceRecord header;
    if (!recordAt(source, 0, 6, header) || header.u16(0) <= 5 || header.u16(2) <= 241)
        return {ReadEnd::failed, "Wrong record size"};
    const uint64_t headerSize = header.u16(0);
    const size_t recordSize = header.u16(2);
    const size_t entries = header.u16(4);
    const uint64_t stride = recordSize + 9 * entries;
    SourceRecord in;
    SourceRecord links;
    for (uint64_t offset = headerSize; recordAt(source, offset, std::min<size_t>(recordSize, 244), in) &&
                                       recordAt(source, offset + recordSize, 9 * entries, links);
         offset += stride) {
        const uint16_t flags = in.u16(227);
        if ((flags & 0x10) != 0) continue;
        std::vector<uint8_t> record = namedArea(to, in.text(0, 50), in.text(51, 50));
        AreaRecord& area = areaRecordIn(record);
        const uint8_t format = in.u8(242);
        if (format == 3) area.jamBase.set(in.text(112, 60));
        if (format == 1 || recordSize == 242) area.board = in.u16(224);
        area.groupMask = groupBitOfLetter(in.u8(226));
        area.options = kAreaAreaFix;
        if ((flags & 0x40) != 0) area.options |= kAreaTinySeenBy;
        if ((flags & 0x02) != 0) area.options |= kAreaSecurity;
        area.originAka = in.u8(230) < 32 ? in.u8(230) : 0;
        area.maxMsgs = in.u16(235);
        area.daysOld = in.u16(237);
        takeExports(to, record, links, 0, entries, 9);
        if (!insertArea(to, std::move(record), BoardCheck::after, "Too many areas listed in GEcho Area file", result))
            return result;
    }
    return result;
}

ReadResult readImailAreas(std::span<const uint8_t> source, AreaSource& to) {
    constexpr size_t kSize = 905;
    ReadResult result;
    SourceRecord in;
    for (uint64_t offset = 0; recordAt(source, offset, kSize, in); offset += kSize) {
        const uint8_t type = in.u8(194);
        const uint8_t flags = in.u8(276);
        if (((type & 0x0F) != 3 && (type & 0x0F) != 15) || (type >> 4) == 0x0A || (flags & 0x20) != 0) continue;
        std::vector<uint8_t> record = namedArea(to, in.text(0, 50), in.text(51, 50));
        AreaRecord& area = areaRecordIn(record);
        area.groupMask = groupBitOfLetter(in.u8(176));
        const int aka = int{in.u8(177)} - 1;
        area.originAka = aka >= 0 && aka <= 31 ? static_cast<uint16_t>(aka) : 0;
        if ((type & 0x0F) == 3) area.board = in.u8(195);
        area.options = kAreaAreaFix;
        if ((flags & 0x01) != 0) area.options |= kAreaActive;
        if ((flags & 0x04) != 0) area.options |= kAreaTinySeenBy;
        if ((flags & 0x08) != 0) area.options |= kAreaSecurity;
        area.daysOld = in.u8(280);
        area.maxMsgs = in.u16(281);
        takeExports(to, record, in, 365, 60, 9);
        if (!insertArea(to, std::move(record), BoardCheck::after, "Too many areas listed in IMAIL.AR", result))
            return result;
    }
    return result;
}
