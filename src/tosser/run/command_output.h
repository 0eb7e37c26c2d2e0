#pragma once
// The outbound packets a command of the tosser writes: made in one place for Toss, Scan, AreaMgr rescans and Pack.
#include <string_view>

#include "transport/packets/outbound_packets.h"

struct CommandRun;
class LinkTable;

// Where a finished packet goes: two bundlings, each kept as its commands have always had it.
enum class PacketBundling {
    // Toss: the packet takes its closed ".QQQ" name first, so one the bundler did not reach is a queued packet of the
    // next run; bundled for the link's address (its fakenet form for a point with a fakenet), a line feed after each.
    closedName,
    // Scan: straight to the bundler under the working name (its journal records these packets for its recovery);
    // bundled for the address as written in the export entry, no line feed.
    workingName,
};

// Packets for the links of links in the run's outbound directory, stamped with the run's start, each finished one
// handed to the command's bundling.
[[nodiscard]] PacketOutput commandPacketOutput(CommandRun& command, LinkTable& links, PacketBundling bundling);
// Pack and AreaMgr rescans: their own working extension and hand-over (a closed name of their own; they bundle after
// their journal's commit).
[[nodiscard]] PacketOutput commandPacketOutput(CommandRun& command, LinkTable& links, PacketHandOver handOver,
                                               std::string_view tempExtension);

// Closes the command's outbound packets and waits for the archivers bundling them; a packet that cannot be closed
// sets the error state. False then.
[[nodiscard]] bool closeCommandOutput(CommandRun& command, PacketOutput& packets);
