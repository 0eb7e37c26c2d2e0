/*
 * Allocates a message record with the configured text size, raised to the minimum where the
 * setting is smaller, and turns a failed allocation into a fatal exit.
 */
#include "tools/tools_message.h"

#include <algorithm>
#include <new>

#include "common/message/message_record.h"
#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "config/config_record.h"

std::unique_ptr<MessageRecord> newToolsMessage(const ConfigRecord& cfg) {
    try {
        return std::make_unique<MessageRecord>(std::max<unsigned>(cfg.maxMsgSizeKb, kMinMessageSizeKb));
    } catch (const std::bad_alloc&) {
        fatalExit(kExitResources, "Not enough memory available");
    }
}
