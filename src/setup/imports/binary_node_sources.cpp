// The binary node files of other tossers.
#include <cstdint>

#include "setup/imports/node_sources.h"
#include "setup/imports/source_bytes.h"

namespace {

NodeRecord nodeAt(NodeSource& to, const SourceRecord& in) {
    NodeRecord node{};
    node.node = importedAddress(to.place, in.address(0));
    node.options = kNodeActive;
    return node;
}

}  // namespace

bool insertNode(NodeSource& to, NodeRecord node, std::string_view tooMany, ReadResult& result) {
    if (to.list.add(node) != AddOutcome::full) return true;
    to.list.records().clear();
    result = {ReadEnd::failed, std::string(tooMany)};
    return false;
}

ReadResult readTosScanNodes(std::span<const uint8_t> source, NodeSource& to) {
    constexpr size_t kSize = 59;
    ReadResult result;
    SourceRecord in;
    for (uint64_t offset = 4; recordAt(source, offset, kSize, in); offset += kSize) {
        if (in.u32(32) != 0) continue;
        NodeRecord node = nodeAt(to, in);
        if ((in.u8(8) & 0x02) != 0) node.outStatus = kOutStatusCrash;
        if ((in.u8(9) & 0x02) != 0) node.outStatus = kOutStatusHold;
        node.areaMgrPwd.set(in.text(10, 16));
        node.groupMask = in.u32(28);
        node.capability = kNodeType2Plus;
        if (!insertNode(to, node, "Too many nodes listed in NodeFile.FD", result)) return result;
    }
    return result;
}

ReadResult readGEchoNodes(std::span<const uint8_t> source, NodeSource& to) {
    ReadResult result;
    SourceRecord header;
    if (!recordAt(source, 0, 4, header) || header.u16(0) <= 3 || header.u16(2) <= 90)
        return {ReadEnd::failed, "Wrong record size"};
    const size_t recordSize = header.u16(2);
    SourceRecord in;
    for (uint64_t offset = header.u16(0); recordAt(source, offset, 91, in); offset += recordSize) {
        NodeRecord node = nodeAt(to, in);
        node.sysopName.set(in.text(8, 35));
        node.packetPwd.set(in.text(44, 8));
        node.areaMgrPwd.set(in.text(53, 16));
        const uint16_t flags = in.u16(74);
        if ((flags & 0x40) == 0) node.options |= kNodeIgnorePassword;
        if ((flags & 0x20) != 0) node.options |= kNodePackNetmail;
        if ((flags & 0x04) != 0) node.options |= kNodeForwardRequests;
        if ((flags & 0x01) != 0) node.options |= kNodeRemoteMaint;
        if ((flags & 0x02) != 0) node.options |= kNodeAllowRescan;
        if ((flags & 0x10) == 0) node.options |= kNodeNotify;
        const uint16_t status = in.u16(77);
        if (status == 2) node.outStatus = kOutStatusHold;
        if (status == 0x200) node.outStatus = kOutStatusCrash;
        if (!insertNode(to, node, "Too many nodes listed in GEcho nodes file", result)) return result;
    }
    return result;
}

ReadResult readImailNodes(std::span<const uint8_t> source, NodeSource& to) {
    constexpr size_t kSize = 136;
    constexpr uint8_t kStatus[] = {kOutStatusNone,   kOutStatusHold,       kOutStatusCrash,       kOutStatusNone,
                                   kOutStatusDirect, kOutStatusHoldDirect, kOutStatusCrashDirect, kOutStatusDirect};
    ReadResult result;
    SourceRecord in;
    for (uint64_t offset = 0; recordAt(source, offset, kSize, in); offset += kSize) {
        NodeRecord node = nodeAt(to, in);
        node.sysopName.set(in.text(8, 35));
        node.areaMgrPwd.set(in.text(46, 16));
        node.outStatus = in.u8(67) < 8 ? kStatus[in.u8(67)] : kOutStatusNone;
        for (char letter : in.text(69, 27)) {
            if (letter == '*') node.groupMask = kGroupMaskBits;
            if (letter >= 'A' && letter <= 'Z') node.groupMask |= uint32_t{1} << (letter - 'A');
        }
        node.capability = in.u8(96);
        node.reserved21 = in.u8(97);
        if ((in.u8(98) & 0x01) != 0) node.options |= kNodeRemoteMaint;
        if ((in.u8(98) & 0x40) != 0) node.options |= kNodeAllowRescan;
        if ((in.u8(98) & 0x80) != 0) node.options |= kNodeNotify;
        if ((in.u8(99) & 0x04) != 0) node.options |= kNodeForwardRequests;
        node.packetPwd.set(in.text(103, 8));
        if (!insertNode(to, node, "Too many nodes listed in IMAIL.Nd", result)) return result;
    }
    return result;
}
