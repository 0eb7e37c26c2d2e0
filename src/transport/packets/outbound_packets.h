#pragma once
// The outbound packets of a run: one open packet per link, created with its header, cut
// back to what was committed, and handed to the bundler when finished.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/message/msgid_serial.h"
#include "common/run/commit_mode.h"
#include "platform/file_ops.h"
#include "transport/bundles/waiting_packet_names.h"
#include "transport/packets/outbound_packet.h"
#include "transport/packets/packet_header.h"

struct ConfigRecord;
struct LinkEntry;
class LinkTable;

inline constexpr std::string_view kPacketTempExtension = ".tmp";
inline constexpr std::string_view kPacketRetryExtension = ".QQQ";

// Receives every finished packet (a complete file with its end mark) for the link: the
// bundler adds it to a bundle, or leaves it under its ".QQQ" name to be retried. Non-zero
// when the packet could not be handed on (it then stays in the outbound directory).
using PacketHandOver = std::function<int(LinkEntry& link, const std::string& packetPath)>;

// Without a bundler: the packet stays in the outbound directory under its ".QQQ" name, as
// after a failed bundling.
[[nodiscard]] int keepPacketForRetry(LinkEntry& link, const std::string& packetPath);

struct PacketOutput {
    PacketOutput(ConfigRecord& config, LinkTable& links, MsgIdSerialState& serial)
        : config(config), links(links), serial(serial) {}

    ConfigRecord& config;  // maxPktSizeKb, mailOptions, lastMsgIdSerial
    LinkTable& links;
    MsgIdSerialState& serial;  // packet names share the MSGID serial numbers
    std::string outboundDir;   // '/' terminated
    std::string inboundDir;    // for the free-space test after a commit
    int64_t runStart = 0;      // stamped into the node's lastSent
    PacketHandOver handOver = keepPacketForRetry;
    // Working name of packets being filled; Pack uses its own, which no other recovery touches.
    std::string_view tempExtension = kPacketTempExtension;

    // Links written to since the last commit: only these need committing and closing.
    std::vector<uint16_t> touched;
    CommitMode commitMode = CommitMode::quick;  // durable: a commit flushes the packets it covers to the disk
    bool createdSinceCommit = false;            // a packet file was created since the last commit
    uint64_t committedBytes = 0;                // sum of the committed lengths of all current packets
    WaitingPacketNames waiting;                 // names a new packet must not take
};

// outboundDir + "%08x" + extension.
std::string packetTempName(const std::string& outboundDir, uint32_t serial,
                           std::string_view extension = kPacketTempExtension);
// The same path with the extension ".QQQ".
std::string packetRetryName(std::string_view tempPath);

// The 58-byte header for a packet to link, created at local time now.
PacketHeader outboundPacketHeader(const LinkEntry& link, int64_t now);

// Creates a new current packet for the link with its header. 0, or -1 with no packet.
[[nodiscard]] int createPacket(PacketOutput& out, LinkEntry& link);
// Makes the link's current packet ready for appending: reopens a closed one at its end or
// creates a new one. False when that fails.
[[nodiscard]] bool openLinkPacket(PacketOutput& out, LinkEntry& link, bool* created = nullptr);
// Ends the current packet because of the size limit: end mark, closed, into the finished
// list (not yet committed). False when the end mark cannot be written.
[[nodiscard]] bool finishForSizeLimit(PacketOutput& out, LinkEntry& link);
// The size limit in bytes, 0 = none.
uint64_t packetSizeLimit(const ConfigRecord& config);

// A link's messages are gathered and written in pieces of about this size (and at every flush), not one
// write per message.
inline constexpr size_t kPacketWriteChunk = 64 * 1024;
// Up to this many links, their packets stay open from one inbound packet to the next.
inline constexpr size_t kPacketsKeptOpen = 128;

// Appends bytes to the link's open packet, writing when enough has gathered. False on a write failure:
// the handle is then closed and what was gathered is gone (a reopen finds the file's length).
[[nodiscard]] bool appendToPacket(OutboundPacket& packet, std::string_view bytes);
// Writes what was gathered. False as above.
[[nodiscard]] bool flushPacket(OutboundPacket& packet);

// After each inbound packet: what was gathered is written; the names and lengths are kept, and the handles
// too unless the links are many. False when a write failed (nothing of the inbound packet may be committed).
[[nodiscard]] bool flushLinkPackets(PacketOutput& out);
// After an inbound packet tossed without error: what was written becomes committed.
[[nodiscard]] int commitPackets(PacketOutput& out);

// A packet file and the length of it that a commit covers (without the end mark).
struct PacketExtent {
    std::string path;
    uint32_t length = 0;
};
// What commitPackets would now make committed: every current packet with data, and the packets finished since
// the last commit. Empty lengths are left out. Read from the files: flushLinkPackets comes first.
std::vector<PacketExtent> pendingPacketExtents(PacketOutput& out);
// With CommitMode::durable, flushes the packets written since the last commit (and the outbound directory when one was
// created) before the commit is recorded. Non-zero on failure.
[[nodiscard]] int syncPackets(PacketOutput& out, FileSyncs& syncs);
// A packet of a run that ended early: cut to length, given its end mark and its ".QQQ" name, as a finished
// packet waiting to be bundled. False on failure.
[[nodiscard]] bool endPacketAt(const std::string& path, uint32_t length);
// End of the toss: uncommitted data is cut off and every packet is handed over.
[[nodiscard]] int closeAllPackets(PacketOutput& out);
// When Scan, Pack or AreaMgr is done with one link.
[[nodiscard]] int finishLinkPacket(PacketOutput& out, LinkEntry& link);

struct OutboundContext;
// The hand-over to the bundler: the packet gets its ".QQQ" name and goes to bundlePacket
// with the link's addresses and node. out must outlive the returned function.
PacketHandOver bundlerHandOver(const OutboundContext& out);
