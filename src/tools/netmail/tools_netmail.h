#pragma once
// One new netmail of the tools (Post, Notify) as the next .MSG file of the netmail directory, addressed and
// tracked by the kludges a receiving node's settings call for.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/address/ftn_address.h"

struct MessageRecord;
struct RunContext;

struct ToolsNetmailTarget {
    int akaIndex = -1;  // the node's useAka - 1; -1 picks the own address by the destination
    FtnAddress destination;
    uint8_t capability = 0;  // 0 Stone Age: a point of this system is addressed by its fakenet
    // The node's outStatus (0-5) sets the attributes; none keeps the caller's.
    std::optional<uint8_t> outStatus;
};

enum class ToolsNetmailResult { written, failed };

// Fills in origin, destination, date, kludges (and attributes) of message, then writes it whole under a temporary
// name and gives it the next free number: a stopped or failed write never leaves a partial N.msg for Pack to send.
// Failures are told on the console only ("Can't open output file.", "Can't write to output file.").
[[nodiscard]] ToolsNetmailResult writeToolsNetmail(RunContext& run, MessageRecord& message,
                                                   const ToolsNetmailTarget& target, unsigned* number = nullptr);

// The two halves of writeToolsNetmail, for a command that records what it wrote before the messages take their
// numbers. Temporary names are "tolkit" + tag + ".tmp" in the netmail directory; no other program reads them.
// The path of the whole temporary file, none when it could not be written.
[[nodiscard]] std::optional<std::string> prepareToolsNetmail(RunContext& run, MessageRecord& message,
                                                             const ToolsNetmailTarget& target, std::string_view tag);
// Gives a prepared file the next free number; a file that cannot take one is removed.
[[nodiscard]] ToolsNetmailResult placeToolsNetmail(RunContext& run, const std::string& temp,
                                                   unsigned* number = nullptr);
// The names of temporary files of the netmail directory.
[[nodiscard]] bool isToolsNetmailTemp(std::string_view name);
