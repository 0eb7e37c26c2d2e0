#pragma once
// Reading inbound packets: the header with its origin, destination and password checks,
// then the packed messages one by one.
#include <sys/stat.h>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/address/ftn_address.h"
#include "config/config_record.h"
#include "config/records/node_record.h"
#include "platform/file_handle.h"
#include "transport/packets/packet_header.h"
#include "transport/packets/packet_read_buffer.h"
#include "transport/packets/product_names.h"

struct MessageRecord;

// The node table's entry for an address, nullptr for a node that is not in it. The entry
// is written to (its last-received time), so it must stay valid for the run.
using NodeLookup = std::function<NodeRecord*(const FtnAddress&)>;

// openPacket results.
inline constexpr int kPacketOk = 0;
inline constexpr int kPacketOpenError = 1;  // open or header error
inline constexpr int kPacketWrongDestination = 2;
inline constexpr int kPacketWrongPassword = 3;

// passwordState
inline constexpr uint16_t kPasswordNone = 0;
inline constexpr uint16_t kPasswordPresent = 1;
inline constexpr uint16_t kPasswordVerified = 2;

struct PacketFileTime {
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t day = 0;
    uint16_t month = 0;  // 1-12
    uint16_t year = 0;
};

// The packet being read.
struct PacketInfo {
    FtnAddress origin;       // after fakenet conversion
    FtnAddress destination;  // after fakenet conversion
    uint16_t akaIndex = 0;   // own AKA the packet is addressed to; 0 when none matched
    uint32_t fileSize = 0;
    PacketFileTime fileTime;  // modification time, local
    uint16_t passwordState = kPasswordNone;
    uint16_t capability = 0;  // 2+: the capability word (0 when its copy did not match); 2.2: 0xFFFF
    uint16_t productCode = 0;
    uint8_t revision[2] = {};  // major, minor
};

// Packets of the local packets directory are trusted; all others are checked.
enum class PacketTrust { checked, trusted };

class PacketReader {
public:
    // Takes the AKA list and "Check PKT dest" from config.
    // runStart: the run's start, noted as the time a listed node's packet was last received.
    PacketReader(const ConfigRecord& config, NodeLookup findNode, int64_t runStart = 0);
    PacketReader(const PacketReader&) = delete;
    PacketReader& operator=(const PacketReader&) = delete;

    // Opens and checks a packet. A trusted packet (the local packets directory) skips the
    // destination and password checks. listed, when given, is the file's status from the directory
    // listing: a file whose size or time has changed since is still being written and is
    // left alone like one that cannot be opened. Returns a kPacket* result; a packet with a
    // bad header, wrong destination or wrong password has been renamed and is closed.
    [[nodiscard]] int openPacket(const std::string& path, PacketTrust trust, const struct stat* listed = nullptr);
    // The next message of the open packet; 0, or non-zero at its end. Garbage between
    // messages is skipped; a text is cut at message.textLimit().
    [[nodiscard]] int readPackedMessage(MessageRecord& message);
    void closePacket();

    const PacketInfo& info() const { return info_; }
    PacketVariant variant() const { return variant_; }
    // errno when the packet ended in a read error rather than at its end; 0 otherwise.
    [[nodiscard]] int readError() const { return buffer_.error(); }

private:
    enum class HeaderParse { ok, garbage };
    HeaderParse parseMessageHeader(MessageRecord& message);
    void readText(MessageRecord& message);
    [[nodiscard]] bool findMessageStart();
    [[nodiscard]] bool checkDestination(const std::string& path, PacketTrust trust, int aka);
    [[nodiscard]] bool checkPassword(const std::string& path, const PacketHeader& header, NodeRecord& node,
                                     PacketTrust trust);
    void takeFileFacts();

    std::array<AkaEntry, kAkaCount> akas_{};
    bool checkPktDest_ = false;
    NodeLookup findNode_;
    int64_t runStart_ = 0;
    File file_;
    std::string path_;
    PacketReadBuffer buffer_;
    PacketInfo info_;
    PacketVariant variant_ = PacketVariant::type2;
};

// The lines the toss shows for a packet it starts on: "Processing ..." (LOG_PKTINFO) and
// "Pkt info: ..." (LOG_XPKTINFO).
void logPacketStart(ProductList& products, std::string_view fileName, const PacketInfo& info);
// The "Pkt info: ..." text.
std::string packetInfoText(ProductList& products, const PacketInfo& info);
