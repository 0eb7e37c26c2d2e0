#pragma once
// BCL files received from uplinks: each replaces its uplink's areas file, with a report for the SysOp.
#include <span>
#include <string>
#include <vector>

#include "common/address/ftn_address.h"

struct CommandRun;

// The senders whose packets came with a password checked against the node table: only their BCL files are taken.
using VerifiedSenders = std::vector<FtnAddress>;

// Origins of the packets among names (in inboundDir) whose packet password matched their node's.
VerifiedSenders verifiedPacketSenders(const CommandRun& command, const std::string& inboundDir,
                                      std::span<const std::string> names);

// Lists in the local packets directory were put there on this system and need no packet beside them.
enum class BclSource { inbound, localPackets };

// Takes the "*.bcl" files among names (every one of the directory without names). The number taken.
unsigned receiveBclFiles(CommandRun& command, const VerifiedSenders& senders,
                         const std::vector<std::string>* names = nullptr, BclSource source = BclSource::inbound);
