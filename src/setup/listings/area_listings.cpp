// The listings of the areas: their configuration, groups, members, Hudson boards, JAM bases, pass-through areas.
#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "common/address/aka_lookup.h"
#include "common/text/field_text.h"
#include "common/text/string_printf.h"
#include "setup/listings/listing_texts.h"

namespace {

constexpr char kSetFlag = static_cast<char>(254);

std::string name(const AreaRecord& a) { return std::string(a.areaName.view().substr(0, 50)); }
std::string comment(const AreaRecord& a) { return std::string(a.comment.view().substr(0, 50)); }

std::span<const ExportEntry> exportsOf(const ListingInput& in, const std::vector<uint8_t>& record) {
    const auto* first = reinterpret_cast<const ExportEntry*>(record.data() + kAreaFixedSize);
    size_t n = 0;
    while (n < in.maxExports && first[n].address.zone != 0) ++n;
    return {first, n};
}

std::string flagText(uint8_t flags) {
    std::string text;
    for (int bit = 0; bit < 8; ++bit) text += (flags & (1 << bit)) != 0 ? kSetFlag : '-';
    return text;
}

char when(bool on, char letter) { return on ? letter : '-'; }

std::string switches(uint16_t o) {
    return stringPrintf("Switches    : %c%c%c%c%c%c%c%c%c %c%c\n", when(o & kAreaActive, 'A'),
                        when(o & kAreaLocal, 'L'), when(o & kAreaSecurity, 'S'), when(o & kAreaPrivate, 'P'),
                        when(!(o & kAreaNoRescan), 'R'), when(o & kAreaUseSeenBy, 'U'), when(o & kAreaTinySeenBy, 'T'),
                        when(o & kAreaImportSeenByPath, 'I'), when(o & kAreaTinyPath, 'Y'),
                        when(o & kAreaArrivalDate, 'D'), when(o & kAreaKeepSysop, 'N'));
}

bool hasSecurity(const AreaRecord& a) {
    for (const SecurityEntry* s : {&a.readSec, &a.writeSec, &a.sysopSec}) {
        if (s->level != 0) return true;
        for (uint8_t f : s->flags)
            if (f != 0) return true;
    }
    return false;
}

std::string akaOrNotDefined(const ListingInput& in, int index) {
    const FtnAddress a = akaAddress(std::span<const AkaEntry>(in.config.akaList, kAkaCount), index, AkaFallBack::none);
    return a.zone != 0 ? formatAddress(a) : "<not defined>";
}

std::string exportColumns(std::span<const ExportEntry> exports) {
    const size_t n = exports.size();
    const size_t rows = (n + 2) / 3;
    const size_t second = (n + 1) / 3;
    const size_t starts[3] = {0, rows, rows + second};
    const size_t counts[3] = {rows, second, n / 3};
    std::string text = "\nExport\n";
    for (size_t row = 0; row < rows; ++row)
        for (int col = 0; col < 3; ++col) {
            if (row >= counts[col]) continue;
            const ExportEntry& e = exports[starts[col] + row];
            text += stringPrintf(col == 0 ? "\n %c %-24s" : " %c %-24s", exportFlagChar(e.flags),
                                 formatAddress(e.address).c_str());
        }
    return text + "\n";
}

std::string areaBlock(const ListingInput& in, const std::vector<uint8_t>& record) {
    const AreaRecord& a = areaOf(record);
    std::string text =
        "\n" + dashes(79) +
        stringPrintf("\n\nArea        : %-50s        Group %c\n\n", name(a).c_str(), groupLetter(a.groupMask));
    if (!a.comment.empty()) text += "Comment     : " + comment(a) + "\n";
    text += "Board       : " + (a.board != 0 ? std::to_string(a.board) : "None") + "\n";
    text += "JAM path    : " + (a.jamBase.empty() ? std::string("None") : std::string(a.jamBase.view())) + "\n";
    text += "Board code  : " + (a.boardCode != 0 ? std::to_string(a.boardCode) : "None") + "\n";
    text += switches(a.options);
    if (a.maxMsgs != 0) text += stringPrintf("# Messages  : %u\n", a.maxMsgs);
    if (a.daysOld != 0) text += stringPrintf("# Days old  : %u\n", a.daysOld);
    if (a.daysRcvd != 0) text += stringPrintf("# Days rcvd : %u\n", a.daysRcvd);
    if (hasSecurity(a)) {
        text += stringPrintf("RA          :         Read %-5u   Write %-5u  SysOp %-5u\n", a.readSec.level,
                             a.writeSec.level, a.sysopSec.level);
        for (int set = 0; set < 4; ++set)
            text += stringPrintf("              Flag %c  %s     %s     %s\n", 'A' + set,
                                 flagText(a.readSec.flags[set]).c_str(), flagText(a.writeSec.flags[set]).c_str(),
                                 flagText(a.sysopSec.flags[set]).c_str());
    }
    text += "Origin      : " + akaOrNotDefined(in, a.originAka) +
            (a.originAka == 0 ? std::string(" (main)\n") : stringPrintf(" (AKA %u)\n", a.originAka));
    if (!a.originLine.empty()) text += "Origin line : " + std::string(a.originLine.view()) + "\n";
    if (a.seenByAkas != 0) {
        text += "\nSeen by\n\n";
        for (int k = 0; k < 32; ++k)
            if ((a.seenByAkas & (uint32_t{1} << k)) != 0)
                text += (k == 0 ? std::string("   Main   : ") : stringPrintf("   AKA %2d : ", k)) +
                        akaOrNotDefined(in, k) + "\n";
    }
    if (const auto exports = exportsOf(in, record); !exports.empty()) text += exportColumns(exports);
    return text;
}

// "%-24s<gap>%s\n" for names shorter than 25 characters, else the name alone and the rest indented by indent.
std::string nameAndRest(const std::string& lead, const std::string& areaName, const std::string& gap,
                        const std::string& rest, size_t indent) {
    if (areaName.size() < 25) return lead + stringPrintf("%-24s", areaName.c_str()) + gap + rest + "\n";
    return lead + areaName + "\n" + std::string(indent, ' ') + rest + "\n";
}

}  // namespace

std::string listAreaConfig(const ListingInput& in) {
    std::string text = listingHeader(in, "Area configuration", "\n\n") +
                       "Switches:  A - Active                       D - Use arrival date when purging\n"
                       "           L - Local                        N - Do not delete messages that\n"
                       "           S - Secure                           have not been read by the SysOp\n"
                       "           P - Allow private messages\n"
                       "           R - Rescan allowed\n"
                       "           U - Use SEEN-BYs\n"
                       "           T - Tiny SEEN-BYs\n"
                       "           I - Import SEEN-BYs\n"
                       "           Y - Tiny PATH\n";
    if (in.areas.empty()) return text + "\nThere are no areas defined.\n";
    for (const auto& record : in.areas) text += areaBlock(in, record);
    return text + "\n" + dashes(79) + "\n";
}

std::string listGroups(const ListingInput& in) {
    std::string text = listingHeader(in, "Group configuration", "\n");
    for (int g = 0; g < kGroupCount; ++g) {
        bool first = true;
        for (const auto& record : in.areas) {
            const AreaRecord& a = areaOf(record);
            if ((a.groupMask & (uint32_t{1} << g)) == 0) continue;
            if (std::exchange(first, false))
                text += stringPrintf("\nGroup %c  %s\n\n", 'A' + g,
                                     std::string(fieldText(in.config.groupNames[g])).c_str());
            text += nameAndRest("", name(a), "  ", comment(a), 26);
        }
    }
    return text;
}

std::string listMember(const ListingInput& in, const FtnAddress& node) {
    std::string text = listingHeader(in, "Active areas for " + formatAddress(node), "\n\n");
    bool first = true;
    for (const auto& record : in.areas) {
        const auto exports = exportsOf(in, record);
        const auto entry =
            std::find_if(exports.begin(), exports.end(), [&](const ExportEntry& e) { return e.address == node; });
        if (entry == exports.end()) continue;
        if (std::exchange(first, false))
            text +=
                "  Conference               Comment                                        Group\n" + dashes(79) + "\n";
        const AreaRecord& a = areaOf(record);
        const std::string rest = stringPrintf("%-50s %c", comment(a).c_str(), groupLetter(a.groupMask));
        text += nameAndRest(std::string(1, exportFlagChar(entry->flags)) + " ", name(a), " ", rest, 27);
    }
    if (first) text += "This node is not active for any conference.\n";
    return text;
}

std::string listHudsonBoards(const ListingInput& in) {
    std::string text = listingHeader(in, "List of Hudson message base boards", "\n\n");
    bool repeated = false;
    for (unsigned n = 1; n <= 200; ++n) {
        int uses = 0;
        const std::string number = stringPrintf("%3u ", n);
        for (const auto& record : in.areas) {
            const AreaRecord& a = areaOf(record);
            if (a.board != n) continue;
            ++uses;
            text += nameAndRest(number, name(a), " ", comment(a), 29);
        }
        for (int k = 0; k < kAkaCount; ++k) {
            if (in.config.netmailBoard[k] != n) continue;
            ++uses;
            const std::string boardComment(fieldText(in.config.netBoardComment[k]));
            text +=
                number +
                (k == 0 ? std::string("Netmail Main             ") : stringPrintf("Netmail AKA %-2d           ", k)) +
                boardComment + "\n";
        }
        for (const auto& [board, title] :
             {std::pair{in.config.dupBoard, "Duplicate messages"}, std::pair{in.config.badBoard, "Bad messages"},
              std::pair{in.config.recoveryBoard, "Recovery board"}})
            if (board == n) {
                ++uses;
                text += number + title + "\n";
            }
        if (uses == 0) text += number + "-\n";
        if (uses > 1) repeated = true;
    }
    if (repeated) text += "\n--- One or more board numbers have been used more than once.\n";
    return text;
}

std::string listJamBoards(const ListingInput& in) {
    std::string text = listingHeader(in, "List of JAM message areas", "\n\n");
    for (const auto& record : in.areas) {
        const AreaRecord& a = areaOf(record);
        if (a.jamBase.empty()) continue;
        text += stringPrintf("%-24s %s\n", name(a).c_str(), comment(a).c_str()) + std::string(25, ' ') +
                std::string(a.jamBase.view()) + "\n";
    }
    return text;
}

std::string listPassThroughAreas(const ListingInput& in) {
    std::string text = listingHeader(in, "List of passthrough areas", "\n\n");
    for (const auto& record : in.areas) {
        const AreaRecord& a = areaOf(record);
        if ((a.options & kAreaActive) == 0 || (a.options & kAreaLocal) != 0 || a.board != 0 || !a.jamBase.empty())
            continue;
        text += nameAndRest("", name(a), "   ", comment(a), 27);
    }
    return text;
}

std::string listPackConfig(const ListingInput& in) {
    if (!in.packRules) return {};
    std::string text = listingHeader(in, "Pack Manager", "\n\n");
    unsigned number = 0;
    for (const std::string& rule : *in.packRules) text += stringPrintf("%3u.   %s\n", ++number, rule.c_str());
    return text;
}
