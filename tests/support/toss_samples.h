#pragma once
// The pieces of a system that tosses mail, for the toss tests and the demo: area and node files, packets, and
// readers for what a toss stored in the Hudson and JAM bases, .MSG directories and outbound packets.
#include <string>
#include <vector>

#include "config/records/area_record.h"
#include "config/records/node_record.h"
#include "transport/packet_builder.h"

struct TestSystem;

struct AreaSetup {
    std::string tag = {};
    uint16_t board = 0;    // Hudson board, 0 = none
    std::string jam = {};  // JAM base path, empty = none
    std::vector<ExportEntry> exports = {};
    uint16_t options = kAreaActive;
    uint16_t writeLevel = 0;
    std::string comment = {};
    uint16_t maxMsgs = 0, daysOld = 0, daysRcvd = 0;  // maintenance settings
    uint32_t groupMask = 0;
};

inline ExportEntry exportTo(FtnAddress address, uint16_t flags = 0) { return ExportEntry{address, flags}; }

// An active type 2+ node taking loose packets (no archiver) unless archiver is given.
NodeRecord sampleNode(FtnAddress address, const char* password = "", uint16_t writeLevel = 0);

// tolvo.ar with the areas in the order given, tolvo.nod with the nodes; false when a file cannot be written.
bool writeAreaFile(const TestSystem& system, const std::vector<AreaSetup>& areas);
bool writeNodeFile(const TestSystem& system, const std::vector<NodeRecord>& nodes);
// tolvo.ard with one record: the board type of new areas (kDefaultBoard...), their JAM base prefix, groups,
// options and origin line.
bool writeAreaDefaultsFile(const TestSystem& system, uint16_t boardType, const std::string& jamPrefix,
                           uint16_t options = kAreaSecurity, const std::string& origin = "New area origin");

// A whole packet: header, packed messages and the end mark.
std::string packetFile(const PacketHeader& header, const std::vector<PackedMessageSample>& messages);

// An echomail message of an area from a sender to 2:5020/999, with MSGID, origin line, SEEN-BY and PATH.
PackedMessageSample echoMessage(const std::string& tag, const std::string& body, FtnAddress from);
// A netmail message with its INTL line.
PackedMessageSample netMessage(FtnAddress from, FtnAddress to, const std::string& toName, const std::string& body);
// The packet date text of the present moment.
std::string packetDateNow();

struct StoredMessage {
    std::string from, to, subject, text;
    FtnAddress origin, destination;
    uint16_t attribute = 0;
    unsigned board = 0;
};

// Messages of the Hudson base in messageBaseDir on a board (0: all boards), in file order, deleted ones left out.
std::vector<StoredMessage> hudsonMessages(const std::string& messageBaseDir, unsigned board = 0);
// Messages of a JAM base, read from the message headers and texts (SEEN-BY and PATH subfields shown in brackets,
// origin and destination from the address subfields).
std::vector<StoredMessage> jamMessages(const std::string& basePath);
// The .msg files of a directory, in number order.
std::vector<StoredMessage> msgFileMessages(const std::string& dir);
// Messages of every packet of a directory whose name matches mask, packets in name order; origin and
// destination are the packet's.
std::vector<StoredMessage> packetMessages(const std::string& dir, const std::string& mask = "*.pkt");
