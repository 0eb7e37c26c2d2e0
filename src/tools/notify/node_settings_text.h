#pragma once
// The values of a node's settings as the node status report shows them.
#include <string>
#include <string_view>

struct ConfigRecord;
struct NodeRecord;

// "Stone Age" or "Type 2+".
std::string_view capabilityText(const NodeRecord& node);
// "None", "Hold", "Crash", "Hold/Direct", "Crash/Direct", "Direct", else "Unknown".
std::string_view outStatusText(const NodeRecord& node);
// The compression command of the node's method from the program's file name on ("PKZIP.EXE -a"); "None" for no
// method, "UNKNOWN" for a code without a command slot.
std::string compressionText(const ConfigRecord& cfg, const NodeRecord& node);
// The settings block of the report: capability down to reformat date, one line each.
std::string nodeSettingsLines(const ConfigRecord& cfg, const NodeRecord& node);
