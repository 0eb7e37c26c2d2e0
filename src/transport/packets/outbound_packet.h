#pragma once
// The packet one link is filling, and the packets it has finished in this run.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_handle.h"

struct FinishedPacket {
    std::string path;
    bool committedName = false;    // already moved from ".tmp" to ".QQQ"
    uint32_t committedLength = 0;  // while not committed: the part of earlier commits, 0 = none
};

struct OutboundPacket {
    std::string currentName;               // path of the packet being filled; empty when none
    File handle;                           // open while messages go in, closed between inbound packets
    int64_t length = 0;                    // bytes in the file and in unwritten, while the handle is open
    std::string unwritten;                 // messages not yet written at the file's end
    uint32_t committedLength = 0;          // size at the last commit; 0 = nothing committed
    std::vector<FinishedPacket> finished;  // closed for the size limit, oldest first
    bool touched = false;                  // written to since the last commit
};
