/*
 * Builds the replies that tell a node which areas it can have, has, or lacks. The three listings
 * share one path: walk the areas in group order, filter them by options, groups and the node's
 * export entry, format each as one or two lines, and hand these with their count to a paged reply
 * that is finished at the end. An empty listing still sends a message saying so. The help reply is
 * a single unpaged message made from a text file.
 */
#include "tosser/areamgr/areamgr_lists.h"

#include "common/text/field_text.h"
#include "common/text/string_printf.h"
#include "config/config_record.h"
#include "config/records/node_record.h"
#include "config/run_context.h"
#include "msgbase/msg/netmail_dir.h"
#include "tosser/area_requests/area_file_image.h"

constexpr size_t kShortTag = 24;

ListingLine listingLine(std::string_view prefix, std::string_view tagText, std::string_view commentText,
                        size_t indent) {
    const std::string tag(tagText);
    const std::string comment(commentText);
    // A tag of 24 characters still fits beside its comment, while one of 25 pushes the comment to
    // a second line. Without a comment even a long tag stays on one line. The returned count must
    // match the text, as paging relies on it.
    if (tag.size() <= kShortTag || comment.empty())
        return {stringPrintf("%.*s%-24s  %s\r", static_cast<int>(prefix.size()), prefix.data(), tag.c_str(),
                             comment.c_str()),
                1};
    // Callers pass the column where comments start in one-line entries: 24 for the tag plus 2
    // blanks makes 26, and a two-character prefix makes it 28.
    return {std::string(prefix) + tag + "\r" + std::string(indent, ' ') + comment + "\r", 2};
}

namespace {

// One common bit is enough: masks 0110 and 0100 match, 0110 and 1001 do not.
bool inNodeGroups(const AreaRecord& area, const NodeRecord& node) { return (area.groupMask & node.groupMask) != 0; }
bool isEcho(const AreaRecord& area) { return (area.options & kAreaActive) && !(area.options & kAreaLocal); }

ListingLine listingLine(std::string_view prefix, const AreaRecord& area, size_t indent) {
    // The leading :: is needed, because inside this namespace the overload being defined hides the
    // outer one.
    return ::listingLine(prefix, area.areaName.view(), area.comment.view(), indent);
}

std::string groupHeader(const ConfigRecord& cfg, int group) {
    const std::string_view name = fieldText(cfg.groupNames[group]);
    if (!name.empty()) return "\r" + std::string(name) + "\r\r";
    // Groups count from 0, so an unnamed group 2 is headed "Group C".
    return stringPrintf("\rGroup %c\r\r", 'A' + group);
}

}  // namespace

std::string helpText(std::string_view raw) {
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\n') {
            text += c;
            continue;
        }
        // Looks at the raw text, not the output, so "a\r\nb\n\nc" becomes "a\rb\r\rc" and blank
        // lines made of bare LFs survive.
        if (i > 0 && (raw[i - 1] == '\r' || raw[i - 1] == '\x8d')) continue;
        text += '\r';
    }
    return text;
}

void sendHelpReply(const ListReplies& list) {
    const std::string raw = readSystemText(list.netmail.run.systemDir, "areamgr.hlp", kHelpFileLimit);
    // An empty or unreadable help file means no reply is sent.
    if (raw.empty()) return;
    writeAreaMgrReply(list.netmail, list.to, "Tolvo AreaMgr information", helpText(raw));
}

void sendAreaListReply(const ListReplies& list) {
    PagedReply reply(list.netmail, list.to, "Available areas", "Available areas (continued)");
    reply.add("Available areas for " + formatAddress(list.node.node) + ":\r");
    unsigned listed = 0;
    int currentGroup = -1;
    bool marks[5] = {};  // *, +, -, R, W
    for (size_t i : areasInGroupOrder(list.areas)) {
        const AreaRecord& area = list.areas.area(i);
        const std::span<const ExportEntry> exports = list.areas.exports(i);
        const int at = exportIndexOf(exports, list.node.node);
        // An area outside the node's groups is still listed when the node has an export entry for
        // it.
        if (!isEcho(area) || (!inNodeGroups(area, list.node) && at < 0)) continue;
        const int group = areaGroup(area.groupMask);
        // This works because areas arrive sorted by group; starting at -1 gives the first listed
        // area a header too. The page head is set before the area is added, so a page break there
        // repeats the right group.
        if (group != currentGroup) {
            currentGroup = group;
            reply.setPageHead(groupHeader(list.config, group));
            reply.add(groupHeader(list.config, group));
        }
        const uint16_t flags = at >= 0 ? exports[static_cast<size_t>(at)].flags : 0;
        const bool areaFix = (area.options & kAreaAreaFix) != 0;
        char mark = ' ';
        // The order of these tests decides the mark. A locked entry counts as not connected,
        // whatever its other flags; read-only wins over write-only, and both win over the AreaFix
        // option. The mark stays blank for an area that is not connected but has that option.
        if (at < 0 || (flags & kExportLocked)) {
            if (!areaFix) mark = '-', marks[2] = true;
        } else if (flags & kExportReadOnly) {
            mark = 'R', marks[3] = true;
        } else if (flags & kExportWriteOnly) {
            mark = 'W', marks[4] = true;
        } else if (areaFix) {
            mark = '*', marks[0] = true;
        } else {
            mark = '+', marks[1] = true;
        }
        const ListingLine line = listingLine(std::string(1, mark) + " ", area, 28);
        reply.addLines(line.text, line.lines);
        ++listed;
    }
    if (listed == 0) {
        reply.add("\r=== There are no areas available to you ===\r");
    } else {
        // Indexed like marks, so both must keep the same order; only legends of marks that occur
        // in the listing are added.
        static constexpr std::string_view kLegends[5] = {
            "* indicates that you are connected to this area.\r",
            "+ indicates that you are connected, but cannot disconnect this area yourself.\r",
            "- indicates that you are not connected and cannot connect this area yourself.\r",
            "R indicates that you are read-only connected and cannot disconnect this area yourself.\r",
            "W indicates that you are write-only connected and cannot connect this area yourself.\r",
        };
        reply.add("\r");
        for (int m = 0; m < 5; ++m)
            if (marks[m]) reply.add(kLegends[m]);
        // The connection count comes from the caller, while the total counts the areas listed
        // here.
        appendPrintf(reply.text(), "You are connected to %u of %u available area%s.\r", list.connections, listed,
                     listed == 1 ? "" : "s");
    }
    reply.finish();
}

void sendQueryReply(const ListReplies& list) {
    const std::string node = formatAddress(list.node.node);
    PagedReply reply(list.netmail, list.to, "Active areas for " + node, "Active areas for " + node + " (continued)");
    reply.add("You are active for the following areas:\r\r");
    unsigned listed = 0;
    for (size_t i : areasInGroupOrder(list.areas)) {
        const AreaRecord& area = list.areas.area(i);
        const std::span<const ExportEntry> exports = list.areas.exports(i);
        const int at = exportIndexOf(exports, list.node.node);
        if (!isEcho(area) || at < 0) continue;
        const uint16_t flags = exports[static_cast<size_t>(at)].flags;
        // A locked entry is left out here, and the unlinked listing skips it as well because an
        // export entry exists.
        if (flags & kExportLocked) continue;
        ListingLine line = listingLine("", area, 26);
        // The notes join the area's own text and raise its count, so a page break cannot separate
        // them; a two-line entry with both notes counts 4.
        if (flags & kExportReadOnly) line.text += "                          The area is ReadOnly\r", ++line.lines;
        if (flags & kExportWriteOnly) line.text += "                          The area is WriteOnly\r", ++line.lines;
        reply.addLines(line.text, line.lines);
        ++listed;
    }
    if (listed == 0) reply.add("\r--- You are not active for any areas ---\r");
    reply.finish();
}

void sendUnlinkedReply(const ListReplies& list) {
    const std::string node = formatAddress(list.node.node);
    PagedReply reply(list.netmail, list.to, "Unlinked areas for " + node,
                     "Unlinked areas for " + node + " (continued)");
    reply.add("You are not active for the following areas:\r\r");
    unsigned listed = 0;
    for (size_t i : areasInGroupOrder(list.areas)) {
        const AreaRecord& area = list.areas.area(i);
        // Only areas the node could connect by itself qualify: AreaFix option set, a shared group,
        // and no export entry of any kind.
        if (!isEcho(area) || !(area.options & kAreaAreaFix) || !inNodeGroups(area, list.node) ||
            exportIndexOf(list.areas.exports(i), list.node.node) >= 0)
            continue;
        const ListingLine line = listingLine("", area, 26);
        reply.addLines(line.text, line.lines);
        ++listed;
    }
    if (listed == 0) reply.add("\r--- You are active for all areas ---\r");
    reply.finish();
}
