#pragma once
// Flow files of Binkley-style mailers: one line per file to send, "#path" (truncate after
// sending) or "^path" (delete after sending), each ended by CR LF.
#include <string>

inline constexpr char kFlowTruncate = '#';
inline constexpr char kFlowDelete = '^';

enum class FlowAddResult { Added, AlreadyListed, Failed };

struct [[nodiscard]] FlowAddOutcome {
    FlowAddResult result = FlowAddResult::Failed;
    bool created = false;  // the flow file did not exist before
};

// Announces filePath (absolute) in the flow file, unless its text already names it.
FlowAddOutcome addToFlowFile(const std::string& flowPath, char prefix, const std::string& filePath);
