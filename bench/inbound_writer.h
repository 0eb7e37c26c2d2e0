#pragma once
// Inbound mail as a mailer leaves it: type 2+ packets of about a fixed size per sending link,
// zipped into bundles with ARCmail names (the zip runs are started in parallel), or left as
// loose packets.
#include <cstdint>
#include <string>
#include <vector>

#include "common/address/ftn_address.h"

struct SynthMessage;

struct InboundTotals {
    uint64_t messages = 0;
    uint64_t packets = 0;
    uint64_t packetBytes = 0;  // unpacked
    uint64_t bundles = 0;
};

enum class PacketForm { bundled, loose };

class InboundWriter {
public:
    // bundleDir receives the bundles (or the loose packets), stageDir holds the packets until
    // they are zipped.
    InboundWriter(std::string bundleDir, std::string stageDir, FtnAddress us, size_t packetBytes, size_t bundleBytes,
                  uint32_t packetSerial, PacketForm form = PacketForm::bundled);
    ~InboundWriter();
    InboundWriter(const InboundWriter&) = delete;
    InboundWriter& operator=(const InboundWriter&) = delete;

    int addSender(const FtnAddress& address, const std::string& password);
    // Packs the message into the sender's current packet; destination is the packed
    // header's addressee (us for echomail).
    void add(int sender, const SynthMessage& message, const FtnAddress& destination);
    // Writes the last packets and bundles, waits for every zip, gives the bundles (loose
    // packets) increasing modification times in the order they were made. Throws on failure.
    InboundTotals finish();

    // ARCmail bundles one link can have: 7 day codes x 36 sequence characters.
    static constexpr unsigned kNamesPerLink = 7 * 36;

private:
    struct Sender {
        FtnAddress address;
        std::string password;
        std::string packet;               // packed messages of the open packet
        std::vector<std::string> staged;  // packets of the open bundle
        size_t bundleBytes = 0;
        unsigned bundleCount = 0;
    };
    void closePacket(Sender& s);
    void closeBundle(Sender& s);
    void startZip(const std::string& bundle, const std::vector<std::string>& packets);
    void waitForZips(size_t atMostRunning);

    std::string bundleDir_;
    std::string stageDir_;
    FtnAddress us_;
    size_t packetBytes_;
    size_t bundleBytes_;
    uint32_t packetSerial_;
    PacketForm form_;
    std::vector<Sender> senders_;
    std::vector<std::string> bundleOrder_;  // bundles, or loose packets, in the order made
    std::vector<int> running_;              // zip pids
    size_t maxParallel_;
    InboundTotals totals_;
};
