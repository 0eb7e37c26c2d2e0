#pragma once
// Turning closed outbound packets into what the configured mailer expects: compressed
// bundles (or loose packets) in the node's outbound directory, announced by a flow file
// or a file-attach netmail, under the mailer's busy flags.
#include <functional>
#include <string>

#include "common/address/ftn_address.h"
#include "transport/bundles/bundle_table.h"
#include "transport/bundles/file_attach.h"

struct ConfigRecord;
struct NodeRecord;

// The node table's lookup: the node's record, or the table's default record.
using DefaultingNodeLookup = std::function<NodeRecord&(const FtnAddress& address)>;

class ArchiverJobs;

struct OutboundContext {
    const ConfigRecord& config;
    BundleTable& bundles;           // the run's bundles made or extended so far
    DefaultingNodeLookup findNode;  // for via nodes and queued packets
    NetmailWriter writeNetmail;     // file-attach mailers: netmailDirectoryWriter(run)
    ArchiverJobs* jobs = nullptr;   // when set, archivers for different nodes run side by side
    int64_t runStart = 0;           // the run's start: the day's first bundle stamps the node with it
};

// Called once when the work on a packet ended, with bundlePacket's result.
using BundleDone = std::function<void(int result)>;

// packetPath names a closed file in "Outgoing mail" ending in "QQQ" (packet) or "$$$"
// (BCL file). Returns 0 when it was bundled, moved to the file box or announced, else 1;
// then packetPath holds the back-off name ("qqq" / "$$$") the file now has. node may be
// updated ("New bundle", "Ref", an invalid "Netmail/flo status"). With out.jobs the
// archiver may still run on return (0); done then tells the result when it ended, and a
// failure leaves the back-off name without changing packetPath. node must live that long.
[[nodiscard]] int bundlePacket(const OutboundContext& out, std::string& packetPath, FtnAddress origin,
                               FtnAddress destination, NodeRecord& node, BundleDone done = {});

// Finishes the hand-overs to bundles that a killed run left (their notes in "Outgoing mail"), each into the
// bundle it was going to, and removes the archiver's temporary files it left.
void finishInterruptedHandOvers(const OutboundContext& out);

// Hands every "*.qqq" packet of "Outgoing mail" (left by an earlier run) to bundlePacket.
void retryQueuedPackets(const OutboundContext& out);
