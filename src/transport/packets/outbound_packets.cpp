/*
 * Fills, commits and hands over the outbound packet of each link. Messages gather in unwritten and
 * reach the file in chunks; a full packet gets its end mark and moves to finished, and the next
 * openLinkPacket starts another. Around a commit, pendingPacketExtents and syncPackets belong
 * after flushLinkPackets, as they look at the files, and before commitPackets, which resets the
 * touched marks they use. committedLength says how much of a packet counts: closeAllPackets and
 * finishLinkPacket cut the file back to it, write the end mark and pass the packet to
 * out.handOver.
 */
#include "transport/packets/outbound_packets.h"

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/run/logging.h"
#include "config/config_record.h"
#include "platform/clock.h"
#include "platform/disk_space.h"
#include "platform/file_ops.h"
#include "platform/locks.h"
#include "platform/paths.h"
#include "transport/bundles/bundle_pack.h"
#include "transport/links/link_table.h"
#include "transport/packets/product_names.h"

namespace {

// Two zero bytes where the next message would begin end a packet.
constexpr uint8_t kEndMark[2] = {0, 0};

// Lists a link once per commit; the flag keeps a second index out. The index comes from pointer
// subtraction, so link must be an element of out.links and not a copy.
void markTouched(PacketOutput& out, LinkEntry& link) {
    if (link.packet.touched) return;
    link.packet.touched = true;
    out.touched.push_back(static_cast<uint16_t>(&link - &*out.links.begin()));
}

// With few links the handles stay open between inbound packets; with more, flushLinkPackets and
// commitPackets close them and openLinkPacket reopens them by name.
bool keepsPacketsOpen(const PacketOutput& out) { return out.links.size() <= kPacketsKeptOpen; }

// The handle and what was gathered for it go together: closed without a flush, the gathered part is dropped.
// Closes of packet handles are not checked: the commit syncs each packet by name, which reports what a close could.
void closePacketHandle(OutboundPacket& packet) {
    static_cast<void>(packet.handle.close());
    packet.unwritten.clear();
}

// Takes the packet out of the committed total and leaves its file alone. The handle is not closed
// here, so callers close it first.
void forgetCurrent(PacketOutput& out, OutboundPacket& packet) {
    out.committedBytes -= packet.committedLength;
    packet.unwritten.clear();
    packet.currentName.clear();
    packet.committedLength = 0;
    packet.length = 0;
}

void removePacket(const std::string& path) { ::unlink(path.c_str()); }

// Cuts a closed packet back to its committed length and ends it.
bool cutBackAndEnd(const std::string& path, uint32_t length) {
    // Truncating first removes uncommitted messages and an end mark already there. A file of 7300
    // bytes with 5000 committed is cut to 5000 and ends up with 5002.
    File file = openExclusive(path, kOpenWrite);
    bool ok = file && file.truncate(length) && file.writeFullyAt(kEndMark, sizeof kEndMark, length) && file.close();
    if (!ok) logMessage("ERROR: Cannot adjust length of file", LOG_ALWAYS);
    return ok;
}

bool cutBackAndEnd(OutboundPacket& packet) { return cutBackAndEnd(packet.currentName, packet.committedLength); }

// A packet left under its working name is found by no later run but through the journal's recovery, so that
// failure is reported (a queued packet that the bundler backed off is not one: it is retried).
bool handOver(PacketOutput& out, LinkEntry& link, const std::string& path) {
    out.handOver(link, path);
    // Success is read from the disk, not from the callback's result: the packet either had its
    // retry name already or is gone from its working name.
    if (packetRetryName(path) == path || fileSize(path) < 0) return true;
    logPrintf(LOG_ALWAYS, "ERROR: Cannot rename %s", path.c_str());
    return false;
}

// The finished packets, oldest first; those without their committed name only with
// FinishedPackets::all (their data belongs to an inbound packet that never committed otherwise),
// else only the part that earlier commits wrote into them. One whose committed part cannot be cut
// out stays for the recovery.
enum class FinishedPackets { committedOnly, all };
bool handOverFinished(PacketOutput& out, LinkEntry& link, FinishedPackets which) {
    bool ok = true;
    for (FinishedPacket& finished : link.packet.finished) {
        // Take a packet finished at 9000 bytes with 4000 committed and not yet renamed: all hands
        // it over whole, committedOnly cuts it to 4000 plus the end mark. handOver stands before
        // && ok so that an earlier failure does not skip it.
        if (finished.committedName || which == FinishedPackets::all)
            ok = handOver(out, link, finished.path) && ok;
        else if (finished.committedLength == 0)
            removePacket(finished.path);
        else if (cutBackAndEnd(finished.path, finished.committedLength))
            ok = handOver(out, link, finished.path) && ok;
        else
            ok = false;
    }
    link.packet.finished.clear();
    return ok;
}

}  // namespace

// The serial becomes eight hex digits, 0x12ab34 giving 0012ab34. The directory is joined as it
// stands, so it must end with its separator.
std::string packetTempName(const std::string& outboundDir, uint32_t serial, std::string_view extension) {
    char name[16];
    std::snprintf(name, sizeof name, "%08x", serial);
    return outboundDir + name + std::string(extension);
}

std::string packetRetryName(std::string_view tempPath) {
    std::string_view name = fileNamePart(tempPath);
    size_t dot = name.rfind('.');
    // The dot is looked for in the file name alone, so dots in directories do not matter. For
    // out/0012ab34.tmp the stem is 16 - 12 + 8 = 12 characters; a name without a dot is kept
    // whole. A path that already has the retry extension comes back unchanged, which callers use
    // as their test.
    size_t stem = tempPath.size() - name.size() + (dot == std::string_view::npos ? name.size() : dot);
    return std::string(tempPath.substr(0, stem)) + std::string(kPacketRetryExtension);
}

// Has the same form as the function bundlerHandOver returns, but stops at the rename. 0 means that
// the packet has its retry name, 1 that the rename failed, which leaves it under the working name.
int keepPacketForRetry(LinkEntry&, const std::string& packetPath) {
    std::string retry = packetRetryName(packetPath);
    if (retry == packetPath) return 0;
    return renameNoReplace(packetPath, retry) ? 0 : 1;
}

// The setting counts units of 1000 bytes, so 500 gives 500000. It is widened before the
// multiplication, which could overflow 32 bits.
uint64_t packetSizeLimit(const ConfigRecord& config) { return uint64_t{config.maxPktSizeKb} * 1000; }

PacketHeader outboundPacketHeader(const LinkEntry& link, int64_t now) {
    PacketHeader h{};
    std::tm tm{};
    if (localTime(now, tm)) {
        h.year = static_cast<uint16_t>(tm.tm_year + 1900);
        // Months count from 0 in the packet header, as in tm, so nothing is added.
        h.month = static_cast<uint16_t>(tm.tm_mon);
        h.day = static_cast<uint16_t>(tm.tm_mday);
        h.hour = static_cast<uint16_t>(tm.tm_hour);
        h.minute = static_cast<uint16_t>(tm.tm_min);
        h.second = static_cast<uint16_t>(tm.tm_sec);
    } else {
        // The zeroed header already says month 0 and midnight, so this makes 1 January 1970.
        h.year = 1970;
        h.day = 1;
    }
    const FtnAddress own = link.ownAddress;
    const FtnAddress dest = link.linkAddress;
    h.origNode = own.node;
    h.destNode = dest.node;
    h.packetType = 2;
    h.origNet = own.net;
    h.destNet = dest.net;
    h.productCodeLow = static_cast<uint8_t>(kOwnProductCode & 0xFF);
    h.productCodeHigh = static_cast<uint8_t>(kOwnProductCode >> 8);
    h.revisionMajor = 2;
    h.revisionMinor = 1;
    // Cut to the field's size and copied without a terminator; a shorter password is padded by the
    // zeros of the fresh header.
    std::string_view password = link.node->packetPwd.view().substr(0, sizeof h.password);
    std::memcpy(h.password, password.data(), password.size());
    h.qOrigZone = own.zone;
    h.qDestZone = dest.zone;
    h.origZone = own.zone;
    h.destZone = dest.zone;
    h.origPoint = own.point;
    h.destPoint = dest.point;
    if (link.isType2Plus()) {
        // The copy is the capability word with its bytes swapped, by which a reader recognises a
        // type 2+ header. For other links both stay 0.
        h.capabilityWord = 0x0001;
        h.capabilityCopy = 0x0100;
    }
    return h;
}

// Returns 0, or -1 with the link left without a current packet: the name and handle move into it
// only once the header is on disk, so a later openLinkPacket tries anew.
int createPacket(PacketOutput& out, LinkEntry& link) {
    OutboundPacket& packet = link.packet;
    forgetCurrent(out, packet);
    // A serial given out before (a serial wound back, a name taken by hand) may name a packet still waiting here
    // or inside a waiting bundle, which the archiver would replace.
    std::string name;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        uint32_t last = out.config.lastMsgIdSerial;
        const uint32_t serial = nextMsgIdSerial(out.serial, last);
        out.config.lastMsgIdSerial = last;
        name = packetTempName(out.outboundDir, serial, out.tempExtension);
        if (fileSize(name) < 0 && fileSize(packetRetryName(name)) < 0 && !out.waiting.holds(out.outboundDir, serial))
            break;
    }

    File file = openExclusive(name, kOpenReadWrite | kOpenCreate | kOpenTruncate);
    if (!file) return -1;
    const PacketHeader header = outboundPacketHeader(link, timeNow());
    if (!file.writeFully(&header, sizeof header)) {
        static_cast<void>(file.close());  // it goes
        removePacket(name);
        return -1;
    }
    link.node->lastSent = static_cast<uint32_t>(out.runStart);
    packet.currentName = std::move(name);
    packet.handle = std::move(file);
    packet.length = kPacketHeaderSize;
    // Makes syncPackets sync the directory as well, since the new name is an entry there.
    out.createdSinceCommit = true;
    markTouched(out, link);
    return 0;
}

// Creates, reuses or reopens the link's packet, and marks the link touched each time it succeeds.
// created is already true when a creation was tried and failed.
bool openLinkPacket(PacketOutput& out, LinkEntry& link, bool* created) {
    OutboundPacket& packet = link.packet;
    if (created) *created = false;
    if (packet.currentName.empty()) {
        if (created) *created = true;
        return createPacket(out, link) == 0;
    }
    if (packet.handle) {
        markTouched(out, link);  // kept open past the last commit
        return true;
    }
    // Opened without the create flag, so a packet that has vanished is an error and not a new file
    // lacking its header.
    packet.handle = openExclusive(packet.currentName, kOpenWrite);
    int64_t end = packet.handle ? packet.handle.seek(0, SEEK_END) : -1;
    if (end < 0) {
        // A handle left open here would pass for a usable one at the next call.
        packet.handle = File{};
        return false;
    }
    packet.length = end;
    markTouched(out, link);
    return true;
}

// Needs an open handle, as a full chunk is written at once. length counts the gathered bytes too,
// so the packet's size is known without a flush.
bool appendToPacket(OutboundPacket& packet, std::string_view bytes) {
    packet.unwritten.append(bytes);
    packet.length += static_cast<int64_t>(bytes.size());
    return packet.unwritten.size() < kPacketWriteChunk || flushPacket(packet);
}

bool flushPacket(OutboundPacket& packet) {
    if (packet.unwritten.empty()) return true;
    const bool written = packet.handle.writeFully(packet.unwritten.data(), packet.unwritten.size());
    // Cleared on failure too, so the same bytes are not written twice. The file may then hold part
    // of them, which only a cut back to the committed length removes.
    packet.unwritten.clear();
    if (!written) static_cast<void>(packet.handle.close());
    return written;
}

// The link must be touched, through openLinkPacket, or commitPackets would not visit the finished
// packet. The committed length moves along with it, so that the part from earlier commits can
// still be cut out.
bool finishForSizeLimit(PacketOutput& out, LinkEntry& link) {
    OutboundPacket& packet = link.packet;
    packet.unwritten.append(reinterpret_cast<const char*>(kEndMark), sizeof kEndMark);
    if (!flushPacket(packet)) return false;
    static_cast<void>(packet.handle.close());
    packet.finished.push_back({packet.currentName, false, packet.committedLength});
    forgetCurrent(out, packet);
    return true;
}

bool flushLinkPackets(PacketOutput& out) {
    bool ok = true;
    const bool keepOpen = keepsPacketsOpen(out);
    // Goes on after a failure, so that the other links' messages still reach their files. The
    // touched list is kept for the commit.
    for (uint16_t index : out.touched) {
        OutboundPacket& packet = out.links[index].packet;
        if (!flushPacket(packet)) {
            logMessage("Cannot write to PKT file.", LOG_ALWAYS);
            ok = false;
        }
        if (!keepOpen) static_cast<void>(packet.handle.close());
    }
    return ok;
}

int commitPackets(PacketOutput& out) {
    int result = 0;
    for (uint16_t index : out.touched) {
        LinkEntry& link = out.links[index];
        OutboundPacket& packet = link.packet;
        packet.touched = false;
        if (!packet.currentName.empty()) {
            const bool flushed = flushPacket(packet);
            // Read after the flush, from the handle or by name. Zero is an error because a packet
            // has at least its header; the upper bound is what committedLength can hold.
            int64_t size = packet.handle ? packet.handle.size() : fileSize(packet.currentName);
            if (!keepsPacketsOpen(out)) static_cast<void>(packet.handle.close());
            if (!flushed) {
                logMessage("Cannot write to PKT file.", LOG_ALWAYS);
                result = 1;
            } else if (size <= 0 || size > int64_t{UINT32_MAX}) {
                logMessage("ERROR: Cannot determine length of file", LOG_ALWAYS);
                result = 1;
            } else {
                // Only the growth is added: a packet going from 3000 to 4500 bytes adds 1500 to
                // the total.
                out.committedBytes += static_cast<uint64_t>(size) - packet.committedLength;
                packet.committedLength = static_cast<uint32_t>(size);
            }
        }
        for (FinishedPacket& finished : packet.finished) {
            if (finished.committedName) continue;
            std::string retry = packetRetryName(finished.path);
            if (!renameNoReplace(finished.path, retry)) {
                logPrintf(LOG_ALWAYS, "ERROR: Cannot rename %s", finished.path.c_str());
                result = 1;
                continue;
            }
            // The new path is stored so that a later hand-over finds the file and sees that its
            // name is already the committed one.
            finished.path = std::move(retry);
            finished.committedName = true;
        }
    }
    out.touched.clear();
    out.createdSinceCommit = false;
    if (result != 0) return result;

    // When both directories share a disk and less is free than the open packets hold, say 20 MB
    // against 30 MB, all packets are closed and handed over early.
    if (sameFileSystem(out.inboundDir, out.outboundDir) && diskFree32(out.outboundDir) < out.committedBytes) {
        logMessage("\nFreeing up diskspace...", LOG_ALWAYS);
        return closeAllPackets(out);
    }
    return 0;
}

// Lists each packet with the length it will have once the commit is made, without the end mark: a
// finished file of 8002 bytes is given as 8000. That is the form endPacketAt takes, which writes
// the mark itself.
std::vector<PacketExtent> pendingPacketExtents(PacketOutput& out) {
    std::vector<PacketExtent> extents;
    for (LinkEntry& link : out.links) {
        OutboundPacket& packet = link.packet;
        if (packet.touched) {
            for (const FinishedPacket& finished : packet.finished) {
                if (finished.committedName) continue;
                const int64_t size = fileSize(finished.path);
                if (size > int64_t{sizeof kEndMark})
                    extents.push_back({finished.path, static_cast<uint32_t>(size - int64_t{sizeof kEndMark})});
            }
        }
        if (packet.currentName.empty()) continue;
        // An untouched packet has nothing past its last commit, so its stored length will do.
        const int64_t size = packet.touched ? fileSize(packet.currentName) : packet.committedLength;
        if (size > 0 && size <= int64_t{UINT32_MAX})
            extents.push_back({packet.currentName, static_cast<uint32_t>(size)});
    }
    return extents;
}

// Files are synced by name because their handles may be closed. A file's sync does not cover its
// directory entry, hence the separate one for the directory. The first failure ends it with 1.
int syncPackets(PacketOutput& out, FileSyncs& syncs) {
    if (out.commitMode == CommitMode::quick) return 0;
    for (uint16_t index : out.touched) {
        OutboundPacket& packet = out.links[index].packet;
        if (!packet.currentName.empty() && !syncs.fileData(packet.currentName)) return 1;
        for (const FinishedPacket& finished : packet.finished)
            if (!finished.committedName && !syncs.fileData(finished.path)) return 1;
    }
    if (out.createdSinceCommit && !syncs.directory(out.outboundDir)) return 1;
    return 0;
}

bool endPacketAt(const std::string& path, uint32_t length) {
    if (!cutBackAndEnd(path, length)) return false;
    const std::string retry = packetRetryName(path);
    // A path with its retry name is already in place; otherwise a name that is taken makes this
    // fail and the packet keeps its old one.
    return retry == path || renameNoReplace(path, retry);
}

int closeAllPackets(PacketOutput& out) {
    int result = 0;
    for (LinkEntry& link : out.links) {
        OutboundPacket& packet = link.packet;
        packet.unwritten.clear();  // never committed
        if (packet.handle && !packet.handle.close()) {
            logMessage("ERROR: Cannot close file", LOG_ALWAYS);
            result = 1;
        }
        if (!packet.currentName.empty() && packet.committedLength == 0) {
            removePacket(packet.currentName);
            forgetCurrent(out, packet);
        }
    }
    // A packet that cannot be cut back may hold uncommitted messages: it waits for the recovery.
    std::vector<bool> cutBack(out.links.size(), true);
    // All packets are cut back before the first hand-over, so each one is either a complete file
    // or marked in cutBack by then.
    for (size_t i = 0; i < out.links.size(); ++i) {
        OutboundPacket& packet = out.links[i].packet;
        if (!packet.currentName.empty() && !cutBackAndEnd(packet)) cutBack[i] = false;
    }
    for (size_t i = 0; i < out.links.size(); ++i) {
        LinkEntry& link = out.links[i];
        OutboundPacket& packet = link.packet;
        // Finished packets go before the current one, which keeps the link's messages in the order
        // they were written.
        if (!handOverFinished(out, link, FinishedPackets::committedOnly)) result = 1;
        if (!packet.currentName.empty()) {
            if (!cutBack[i] || !handOver(out, link, packet.currentName)) result = 1;
            forgetCurrent(out, packet);
        }
        // Reset together with the list below: a flag left set would make markTouched skip the
        // link, and no commit would visit it.
        packet.touched = false;
    }
    out.touched.clear();
    return result;
}

// Does for one link what closeAllPackets does for all, but hands over finished packets whole. Of
// the current packet only the committed part goes out; one without a commit is deleted. If it
// cannot be cut back, nothing is handed over and the link keeps its packets.
int finishLinkPacket(PacketOutput& out, LinkEntry& link) {
    OutboundPacket& packet = link.packet;
    int result = 0;
    closePacketHandle(packet);
    if (!packet.currentName.empty() && packet.committedLength != 0) {
        if (!cutBackAndEnd(packet)) return 1;
    } else if (!packet.currentName.empty()) {
        removePacket(packet.currentName);
        forgetCurrent(out, packet);
    }
    // Finished packets are complete files: a link's netmail packet closed at the size limit
    // must not wait for a commit that Scan, Pack and AreaMgr never make.
    if (!handOverFinished(out, link, FinishedPackets::all)) result = 1;
    if (!packet.currentName.empty()) {
        if (!handOver(out, link, packet.currentName)) result = 1;
        forgetCurrent(out, packet);
    }
    return result;
}

// The returned function holds a reference to context, which must outlive it. The packet gets its
// retry name before it is bundled, so if the bundling fails it already waits under the name used
// for retries.
PacketHandOver bundlerHandOver(const OutboundContext& context) {
    return [&context](LinkEntry& link, const std::string& packetPath) {
        std::string path = packetRetryName(packetPath);
        if (path != packetPath && !renameNoReplace(packetPath, path)) return 1;
        return bundlePacket(context, path, link.ownAddress, link.linkAddress, *link.node,
                            [](int) { std::fputs("\n", stdout); });
    };
}
