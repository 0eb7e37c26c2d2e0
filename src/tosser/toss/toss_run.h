#pragma once
// What one Toss run works with, from the start-up to the summary: the tables, the packet reader and writer, the
// packet being read and the counters of senders that are no link.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/address/ftn_address.h"
#include "common/run/commit_mode.h"
#include "common/run/console_progress.h"
#include "config/records/bad_echo_list.h"
#include "tosser/areas/area_table.h"
#include "tosser/areas/seenby_rebuild.h"
#include "tosser/commit/commit_journal.h"
#include "tosser/nodes/node_table.h"
#include "tosser/run/command_run.h"
#include "tosser/toss/toss_summary.h"
#include "transport/bundles/archiver_jobs.h"
#include "transport/bundles/bundle_pack.h"
#include "transport/packets/outbound_packets.h"
#include "transport/packets/packet_reader.h"

struct CommandRun;
struct RunContext;
struct ConfigRecord;

// The packet a message came from (or, in a re-toss of the bad board, the addresses noted on the message).
struct TossSource {
    FtnAddress origin;
    FtnAddress destination;
    uint16_t akaIndex = 0;
    PacketTrust trust = PacketTrust::checked;  // trusted: the local-packets directory
    bool passwordVerified = false;             // the origin's packet password was checked and matched
    const NodeEntry* node = nullptr;           // the origin in the node table, null when it is not there
    std::vector<uint16_t> links;               // links whose address is the origin, in table order
};

struct TossRun {
    explicit TossRun(CommandRun& command);
    TossRun(const TossRun&) = delete;
    TossRun& operator=(const TossRun&) = delete;

    CommandRun& command;
    RunContext& run;
    ConfigRecord& cfg;
    bool noAreaMgr = false;       // /A
    bool requestsTossed = false;  // AreaMgr or PING requests for us went into the netmail directory
    int64_t ageLimit = 0;         // messages dated before are too old; 0 = no limit
    std::string inboundDir;
    std::string badEchoPath;

    NodeTable& nodes;  // the command's tables
    const std::vector<const NodeRecord*>& routePoints;
    AreaTable& areas;
    std::unordered_map<std::string, uint16_t> byAlias;  // upper-cased alias tag -> area
    SeenByWork seenByWork;
    std::unique_ptr<PacketReader> reader;
    ConsoleProgress progress;
    ProductList products;  // names for the packet lines of the log, from "Ftscprod file"
    std::unique_ptr<PacketOutput> output;
    BadEchoList badEchoes;
    CommitJournal journal;
    CommitMode commitMode = CommitMode::quick;  // durable: commits flush to the disk (not "Quick toss")
    // Inbound packets tossed whole since the last commit: the next commit covers them together.
    std::vector<std::string> uncommittedPackets;
    int64_t uncommittedBytes = 0;
    // A roll-back left a store beyond its last commit: the journal stays, so that the next run cuts it back.
    bool cutBackFailed = false;

    TossSource source;
    unsigned packetNetmails = 0;         // written to the netmail directory from the current packet
    std::vector<uint16_t> touchedAreas;  // areas counted in since the last commit
    SummaryLink notInExportList;

    // The node table's record of an address, null when the node is not defined.
    NodeRecord* nodeRecord(const FtnAddress& address);
    // The areas' working counters become their committed ones (after a packet has been committed).
    void commitAreaCounters();
};

// Links whose address (net, node and point; as linked or as exported) is the given one, in table order.
std::vector<uint16_t> linksWithAddress(const LinkTable& links, const FtnAddress& address);
