#pragma once
// tolvo.ntj in the system directory: the reports a Notify run has sent. Each report is written whole under
// temporary names, then recorded here (synced), then its messages take their numbers. A run stopped on the way is
// finished by the next Notify: the recorded messages are numbered, the unrecorded ones dropped, and with the same
// command line the recorded reports are not sent again. The run's end removes the file.
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/address/ftn_address.h"
#include "tools/notify/notify_reports.h"

struct RunContext;

inline constexpr std::string_view kNotifyJournalName = "tolvo.ntj";

class NotifyJournal {
public:
    // command: what tells this run's reports from another command line's (masks and switches).
    NotifyJournal(RunContext& run, const std::string& command);
    NotifyJournal(const NotifyJournal&) = delete;
    NotifyJournal& operator=(const NotifyJournal&) = delete;

    // Nodes go by address: tolvo.nod may be reordered or edited before the run is finished.
    [[nodiscard]] bool sent(const FtnAddress& node, NotifyReport report) const;
    // Records the report and its temporary files before they are numbered.
    void record(const FtnAddress& node, NotifyReport report, const std::vector<std::string>& temps);
    // Every report is sent.
    void finish();

private:
    RunContext& run_;
    std::string path_;
    std::set<std::pair<std::string, char>> sent_;  // address text, report letter
};
