/*
 * Builds the groups list as text from the listed JAM areas in record order, joining relative bases
 * to the system directory.
 */
#include "config/auto_export/nntp_groups.h"

#include "platform/paths.h"

std::string nntpGroupsText(const ExportInput& in) {
    std::string text = "# Groups of the JAM areas, written by AutoExport: every change here is lost at the next run\n";
    for (size_t n = 0; n < in.areaCount(); ++n) {
        if (!in.listed(n)) continue;
        const AreaRecord& a = in.area(n);
        if (!hasJamBase(a)) continue;
        const std::string_view base = a.jamBase.view();
        const std::string path = base.front() == '/' ? std::string(base) : joinPath(in.systemDir, base);
        text += isLocalArea(a) ? "$" : "";
        // A group mask with no bit set gives 'A', so the group column is never left empty.
        text += std::string(a.areaName.view()) + " " + lowestGroupLetter(a.groupMask, 'A') + " " +
                formatAddress(akaAddress(in.cfg, a.originAka)) + " " + path + "\n";
    }
    return text;
}
