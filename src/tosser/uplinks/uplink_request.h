#pragma once
// The header of a netmail to an uplink's area manager: from the SysOp, to its program, its password as subject.
struct ConfigRecord;
struct MessageRecord;
struct UplinkEntry;

void setUplinkRequestHeader(MessageRecord& message, const ConfigRecord& cfg, const UplinkEntry& uplink);
