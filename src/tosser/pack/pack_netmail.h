#pragma once
// The netmail of the netmail directory into packets per route target, bundled, and marked sent or deleted.
#include <cstdint>
#include <string>

struct CommandRun;

// commandRule: the nodes (and VIA) given on the command line, empty for the node-table and tolvo.pck rules.
// 0, or 6 when a message could not be written into its packet (it stays for the next run).
[[nodiscard]] int packNetmail(CommandRun& command, const std::string& commandRule, uint32_t switches);
