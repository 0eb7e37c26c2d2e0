/*
 * Binds a Toss run to its command's tables and provides the address lookups and the step that
 * turns working area counters into committed ones.
 */
#include "tosser/toss/toss_run.h"

#include "common/text/field_text.h"
#include "config/run_context.h"
#include "tosser/run/command_run.h"

// The references point into the command, which must outlive this object.
TossRun::TossRun(CommandRun& commandRun)
    : command(commandRun),
      run(commandRun.run),
      cfg(commandRun.run.config),
      nodes(commandRun.nodes),
      routePoints(commandRun.routePoints),
      areas(commandRun.areas),
      products(commandRun.run.systemDir, fieldText(commandRun.run.config.ftscprodFile)) {}

NodeRecord* TossRun::nodeRecord(const FtnAddress& address) {
    NodeEntry* entry = findNode(nodes, address);
    return entry ? &entry->record : nullptr;
}

// Copies running totals rather than adding: with 4 committed and 7 tossed, 7 become committed. An
// area listed twice does no harm.
void TossRun::commitAreaCounters() {
    for (uint16_t index : touchedAreas) {
        AreaEntry& area = areas.areas[index];
        area.tossedCommitted = area.tossed;
        area.dupsCommitted = area.dups;
    }
    touchedAreas.clear();
}

std::vector<uint16_t> linksWithAddress(const LinkTable& links, const FtnAddress& address) {
    std::vector<uint16_t> found;
    for (size_t i = 0; i < links.size(); ++i) {
        const LinkEntry& link = links[i];
        // Zones are not compared. The break keeps a link from being listed twice when both its
        // addresses match.
        for (const FtnAddress& a : {link.linkAddress, link.exportAddress}) {
            if (a.net == address.net && a.node == address.node && a.point == address.point) {
                found.push_back(static_cast<uint16_t>(i));
                break;
            }
        }
    }
    return found;
}
