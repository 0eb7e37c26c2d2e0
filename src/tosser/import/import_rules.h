#pragma once
// Which netmail of the netmail directory Import moves into the Hudson base, and how it is stored there.
#include <cstdint>
#include <string_view>

struct ConfigRecord;
struct MessageRecord;

enum class ImportVerdict {
    import,
    notForUs,  // the destination is not exactly one of the own addresses
    robot,     // for a file-processing robot, which reads the netmail directory itself
    sysop,     // for the SysOp or a configured user, kept unless "Imp. netmail to SysOp"
    noBoard,   // the own address has no netmail board
};

struct ImportChoice {
    ImportVerdict verdict = ImportVerdict::notForUs;
    uint16_t board = 0;
};

// A to-name "SysOp" becomes the SysOp's name first (the message is changed even when it stays).
ImportChoice chooseImport(const ConfigRecord& cfg, MessageRecord& message);
// What storing changes: the inbound directory in front of a bare file-attach name, Private with "Set Pvt on import".
void prepareForImport(const ConfigRecord& cfg, std::string_view inboundDir, MessageRecord& message);
