#pragma once
// The journals a TolvoW64 run leaves in the system directory while its work is not final: the next TolvoW64 run
// completes or undoes it. Other programs that rewrite the bases wait until none is left, since the recovery goes by
// the sizes and places the journal recorded.
#include <string_view>

inline constexpr std::string_view kCommitJournalName = "tolvo.jnl";  // a Toss's commits
inline constexpr std::string_view kScanJournalName = "tolvo.scj";    // what a Scan put into its packets
inline constexpr std::string_view kBaseJournalNames[] = {kCommitJournalName, kScanJournalName};
