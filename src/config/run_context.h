#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/message/message_record.h"
#include "common/message/msgid_serial.h"
#include "common/run/run_state.h"
#include "config/config_record.h"
#include "platform/file_ops.h"
#include "platform/program_lock.h"

// What one command of a program works with: the configuration loaded at start, the program lock and the run's
// message buffer. Built by startUp, released by writeBackConfig and the run end.
struct RunContext {
    std::string systemDir;  // ends in '/'
    std::string configPath;
    std::optional<FileIdentity> configIdentity;  // of the tolvo.cfg loaded, to see whether it was replaced since
    ConfigRecord config{};
    std::array<UplinkEntry, kUplinkCount> uplinksAtLoad{};
    ProgramLock lock;
    std::unique_ptr<MessageRecord> message;
    uint32_t switches = 0;
    MsgIdSerialState msgIdSerial;  // runStart set by startUp
    RunState state;                // start time, error state and counters of the command

    // The next MSGID serial of this run; the configuration's lastMsgIdSerial follows it.
    uint32_t newMsgIdSerial() { return nextMsgIdSerial(msgIdSerial, config.lastMsgIdSerial); }
    // The serial that tolvo.cfg holds while the run goes on: the reserved ones count as given out. The run's
    // end writes back the last one given out instead.
    uint32_t serialToKeep() const {
        const uint32_t last = config.lastMsgIdSerial;
        return msgIdSerial.reserved && serialAtOrAhead(msgIdSerial.reservedUpTo, last) ? msgIdSerial.reservedUpTo
                                                                                       : last;
    }

    // A directory setting of the configuration in native form ('/' terminated, empty when not set).
    std::string directory(const char (&field)[48]) const;
};
