#pragma once
// Removing bundles that the mailer has sent (and emptied) on other days.
#include <ctime>
#include <string>

struct ConfigRecord;
struct BundleTable;

// Weekday bundles ("*.mo?" ...) of directory: for D'Bridge today's bundles not in the
// table are emptied and other days' removed unless in the table and not empty; for other
// mailers only empty bundles of other days are removed. today is 0 (Sunday) .. 6.
void purgeSentBundles(const std::string& directory, uint16_t mailer, const BundleTable& table, int today);

// The whole outbound: its point directories, and for flow-file mailers the zone
// directories next to it ("out.002") with theirs. Empty point directories are removed.
void purgeOutbound(const ConfigRecord& cfg, const BundleTable& table);
