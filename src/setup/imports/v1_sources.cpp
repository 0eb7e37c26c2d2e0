// The configuration file of the 1.46 format: a header, extra data, the node records with their area maps, then
// the area records. Any short read discards what was read.
#include <cstdint>
#include <map>
#include <string>

#include "setup/imports/node_sources.h"
#include "setup/imports/source_bytes.h"

namespace {

// The last four bytes of the header, at 4640, hold the length of the extra data that follows it.
constexpr size_t kHeaderSize = 4644;
constexpr std::string_view kReadError = "Read error";

// Where the records lie: all nodes first, then all areas, each with a record size taken from the
// header. With recordsStart 5000 and 3 nodes of 200 bytes, area 0 is at 5600. The offsets are 64
// bits wide, so large counts can't wrap and recordAt can refuse what lies past the end.
struct V1Layout {
    uint16_t nodeCount = 0;
    uint16_t areaCount = 0;
    uint16_t areaRecordSize = 0;
    uint16_t maxAreaNumber = 0;
    uint16_t nodeRecordSize = 0;
    uint64_t recordsStart = 0;

    uint64_t nodeAt(size_t i) const { return recordsStart + uint64_t{i} * nodeRecordSize; }
    uint64_t areaAt(size_t i) const {
        return recordsStart + uint64_t{nodeCount} * nodeRecordSize + uint64_t{i} * areaRecordSize;
    }
    // Rounded up to whole bytes: 9 area numbers need 2 bytes.
    size_t areaMapBytes() const { return (size_t{maxAreaNumber} + 7) / 8; }
};

bool readLayout(std::span<const uint8_t> source, V1Layout& layout) {
    SourceRecord header;
    if (!recordAt(source, 0, kHeaderSize, header)) return false;
    // The values are in the order of the fields in V1Layout, so a field moved there must be moved
    // here too.
    layout = {header.u16(6),    header.u16(8),    header.u16(4630),
              header.u16(4634), header.u16(4638), kHeaderSize + uint64_t{header.u32(4640)}};
    return true;
}

template <class Records>
ReadResult readError(Records& records) {
    // This drops the whole list, including records loaded from the existing file.
    records.clear();
    return {ReadEnd::failed, std::string(kReadError)};
}

// The bits of a byte in the other order.
uint8_t reversedBits(uint8_t b) {
    // Bit 0 goes to bit 7 and so on: 0x03 becomes 0xC0.
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if ((b & (1 << i)) != 0) r = static_cast<uint8_t>(r | (0x80 >> i));
    return r;
}

// Gives the source's area number of every area it added.
ReadResult readAreaRecords(std::span<const uint8_t> source, const V1Layout& layout, AreaSource& to,
                           std::map<std::string, uint16_t>& numbers) {
    ReadResult result;
    for (size_t i = 0; i < layout.areaCount; ++i) {
        SourceRecord in;
        // The step between records comes from the header, but 190 bytes must be there at each
        // start, whatever that step is.
        if (!recordAt(source, layout.areaAt(i), 190, in)) return readError(to.list.records());
        const std::string tag = in.text(0, 51);
        const uint8_t kind = in.u8(62);
        // Passed over are records without a usable tag, with 0x8000 in the board field, or with an
        // upper half of kind other than 0 or 2.
        if (tag.empty() || tag[0] == ' ' || in.u16(52) == 0x8000 || (kind & 0xD0) != 0) continue;
        std::vector<uint8_t> record = to.list.blankRecord();
        AreaRecord& area = areaRecordIn(record);
        area.areaName.set(tag);
        const std::string comment = in.text(138, 50);
        area.comment.set(comment.empty() ? area.areaName.view() : comment);
        // The lower half of kind decides which message base is set: 0 takes the board number, 3
        // the JAM path, and other values set neither.
        if ((kind & 0x0F) == 0) area.board = in.u16(52);
        if ((kind & 0x0F) == 3) area.jamBase.set(in.text(82, 60));
        if ((kind >> 4) == 2) area.options |= kAreaLocal;
        area.readSec.level = in.u16(56);
        area.writeLevel = area.writeSec.level = in.u16(58);
        area.originAka = in.u8(60);
        // A value of 3 gives bit 3, which is 8; one above 26 gives the first group.
        area.groupMask = in.u8(61) <= 26 ? uint32_t{1} << in.u8(61) : 1;
        // Bits 0x08 and 0x20 work the other way round: set, they switch the option off. Flags of
        // 0x0A give tiny seen-by and AreaFix, but no active area.
        const uint8_t flags = in.u8(64);
        if ((flags & 0x02) != 0) area.options |= kAreaTinySeenBy;
        if ((flags & 0x08) == 0) area.options |= kAreaActive;
        if ((flags & 0x10) != 0) area.options |= kAreaImportSeenByPath;
        if ((flags & 0x20) == 0) area.options |= kAreaAreaFix;
        if ((flags & 0x40) != 0) area.options |= kAreaKeepSysop;
        area.seenByAkas = in.u32(68);
        area.daysOld = in.u16(76);
        area.maxMsgs = in.u16(78);
        area.daysRcvd = in.u16(80);
        // Copied now, because the record is moved into the list before the name is needed again.
        const std::string name(area.areaName.view());
        const size_t before = to.list.size();
        if (!insertArea(to, std::move(record), AreaImportList::BoardCheck::after,
                        "Too many areas listed in the source file", result))
            return result;
        // The list grows only when the area went in, so a dropped repeat can't replace the number
        // of the first area with that name.
        if (to.list.size() > before) numbers[upperCased(name)] = in.u16(54);
    }
    return result;
}

}  // namespace

ReadResult readV1Areas(std::span<const uint8_t> source, AreaSource& to) {
    V1Layout layout;
    if (!readLayout(source, layout)) return readError(to.list.records());
    std::map<std::string, uint16_t> numbers;
    if (ReadResult result = readAreaRecords(source, layout, to, numbers); result.end != ReadEnd::complete)
        return result;
    // The nodes come first in the file but are read last, because their maps add exports to areas
    // that must already be in the list.
    for (size_t n = 0; n < layout.nodeCount; ++n) {
        SourceRecord node;
        SourceRecord map;
        // The area map starts right after the 96 bytes of the fixed part.
        if (!recordAt(source, layout.nodeAt(n), 96, node) ||
            !recordAt(source, layout.nodeAt(n) + 96, layout.areaMapBytes(), map))
            return readError(to.list.records());
        const FtnAddress address = importedAddress(to.place, node.address(0));
        for (std::vector<uint8_t>& record : to.list.records()) {
            const auto number = numbers.find(upperCased(areaRecordIn(record).areaName.view()));
            // The map counts from the highest bit: area number 10 is byte 1, mask 0x20. A number
            // past the end of the map reads as 0 and gives no export. Areas without a source
            // number, such as those loaded from the existing file, are left alone.
            if (number == numbers.end() || (map.u8(number->second / 8) & (0x80 >> (number->second % 8))) == 0) continue;
            const std::span<ExportEntry> exports = to.list.exports(record);
            const size_t used = usedExports(exports).size();
            // When the table is full, the node is left out of this area and the import goes on.
            if (used < exports.size()) exports[used] = ExportEntry{address, 0};
        }
    }
    return {};
}

ReadResult readV1Nodes(std::span<const uint8_t> source, NodeSource& to) {
    V1Layout layout;
    ReadResult result;
    if (!readLayout(source, layout)) return readError(to.list.records());
    for (size_t n = 0; n < layout.nodeCount; ++n) {
        SourceRecord in;
        if (!recordAt(source, layout.nodeAt(n), 97, in)) return readError(to.list.records());
        NodeRecord node{};
        node.node = importedAddress(to.place, in.address(0));
        node.useAka = in.u8(16);
        // A set bit 0 means the node is not active.
        if ((in.u8(20) & 0x01) == 0) node.options |= kNodeActive;
        node.packetPwd.set(in.text(28, 8));
        node.areaMgrPwd.set(in.text(37, 8));
        node.writeLevel = in.u16(46);
        uint32_t groups = 0;
        // The source marks a group by a clear bit and counts from the highest bit, so each byte is
        // inverted and then reversed. A first byte of 0x7F becomes 0x80 and then 0x01, which is
        // the first group; 0xFF gives no group.
        for (int b = 0; b < 4; ++b) groups |= uint32_t{reversedBits(static_cast<uint8_t>(~in.u8(48 + b)))} << (8 * b);
        node.groupMask = groups & kGroupMaskBits;
        node.sysopName.set(in.text(60, 35));
        // On a full list insertNode has already set the result, so it is passed on as it is.
        if (!insertNode(to, node, "Too many nodes listed", result)) return result;
    }
    return result;
}
