/*
 * Builds the text of Areas.BBS: a header of two lines, then the listed areas with their export
 * addresses. areasBbsText keeps the address it wrote last and passes it to shortenedAddress, so an
 * entry can only be read together with the ones before it on its line.
 */
#include "config/auto_export/areas_bbs.h"

#include "common/run/version_text.h"
#include "common/text/field_text.h"
#include "common/text/string_printf.h"
#include "common/time/date_time.h"
#include "config/config_options.h"

std::string shortenedAddress(const FtnAddress& address, const FtnAddress& previous) {
    const std::string full = formatAddress(address);
    // Compares from the zone downwards and writes from the first part that differs. After
    // 2:280/100, the address 2:281/5 becomes 281/5, 2:280/101 becomes 101, and 2:280/100.3 becomes
    // .3.
    if (address.zone != previous.zone) return full;
    if (address.net != previous.net) return full.substr(full.find(':') + 1);
    if (address.node != previous.node) return full.substr(full.find('/') + 1);
    if (address.point != 0) return "." + std::to_string(address.point);
    return {};
}

std::string areasBbsText(const ExportInput& in) {
    const ConfigRecord& cfg = in.cfg;
    std::string text;
    const FtnAddress main = cfg.akaList[0].address;
    if (main.zone != 0) text += formatAddress(main) + " ! ";
    text += std::string(fieldText(cfg.sysopName)) + "\r\n";
    text += "; Created by " + versionLong() + " - " + timeText(in.now) + "\r\n";
    for (size_t n = 0; n < in.areaCount(); ++n) {
        if (!in.listed(n)) continue;
        const AreaRecord& area = in.area(n);
        const std::string tag(area.areaName.view());
        if (hasJamBase(area))
            text += stringPrintf("!%-29s %-19s ", area.jamBase.c_str(), tag.c_str());
        else if (area.board != 0)
            text += stringPrintf("%03u %-19s ", area.board, tag.c_str());
        else if (cfg.genOptions & kGenAreasBbsIncludePt)
            text += stringPrintf("P   %-19s ", tag.c_str());
        else
            continue;
        if (!isLocalArea(area)) {
            // Starting again from zone 0 on each line makes the first address come out in full,
            // since an address of zone 0 ends the loop before it is written.
            FtnAddress previous{};
            unsigned written = 0;
            for (const ExportEntry& e : in.exports(n)) {
                const FtnAddress address = e.address;
                if (address.zone == 0 || written >= cfg.maxExports) break;
                text += " " + shortenedAddress(address, previous);
                previous = address;
                ++written;
            }
        }
        text += "\r\n";
    }
    return text;
}
