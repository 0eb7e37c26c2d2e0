#pragma once
// Scan: a locally written message found in a message base leaves for the links of its
// area (echomail) or for the netmail directory (netmail boards).
#include <cstdint>

#include "common/message/msgid_serial.h"

struct AreaEntry;
struct AreaTable;
struct MessageRecord;
struct PacketOutput;
struct CommandRun;
struct RunContext;
struct SeenByWork;
class ScanJournal;

struct ScanExport {
    CommandRun& command;
    AreaTable& table;
    PacketOutput& out;
    SeenByWork& work;
    MsgIdSerialState& serial;
    ScanJournal* journal = nullptr;  // records each echomail export before its message is marked sent
};

// board: the Hudson board of the message, 0 for JAM (then jamArea is its area and jamNumber its number). Hudson
// messages are marked sent here; a JAM message keeps the AREA line in front of its text,
// which Scan removes before it marks the message sent. 0, or 1 on a write failure.
[[nodiscard]] int exportScannedMessage(ScanExport& scan, MessageRecord& message, uint16_t board, AreaEntry* jamArea,
                                       uint32_t jamNumber = 0);
