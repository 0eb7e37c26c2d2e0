/*
 * Gathers the areas that uplinks offer in their BCL files and this system lacks, and sends them to
 * the requesting node. The uplinks are walked in config order, each list is read entry by entry,
 * and the lines go into one paged reply, which is finished only if something was listed.
 */
#include "tosser/areamgr/uplink_list.h"

#include "common/text/field_text.h"
#include "config/config_record.h"
#include "config/records/node_record.h"
#include "config/run_context.h"
#include "msgbase/msg/netmail_dir.h"
#include "platform/paths.h"
#include "tosser/area_requests/area_file_image.h"
#include "tosser/areamgr/areamgr_lists.h"
#include "tosser/areas/area_tag.h"
#include "tosser/uplinks/bcl_file.h"
#include "tosser/uplinks/uplink_search.h"

namespace {

// Exact comparison of the names, by a linear walk of the image for each BCL entry.
bool carried(const AreaFileImage& areas, const std::string& tag) {
    for (size_t i = 0; i < areas.count(); ++i)
        if (areas.area(i).areaName.view() == tag) return true;
    return false;
}

}  // namespace

void sendUplinkListReply(const ListReplies& list) {
    PagedReply reply(list.netmail, list.to, "Areas available from uplinks", "Available areas from uplinks (continued)");
    reply.add("Available areas from uplinks for " + formatAddress(list.node.node) + ":\r\r");
    unsigned listed = 0;
    for (const UplinkEntry& u : list.config.uplinks) {
        // Zone 0 marks an empty uplink slot. Node and uplink need one group in common: groups 0110
        // and mask 0100 pass, 0001 and 0100 do not.
        if (u.uplink.zone == 0 || !(u.authGroups & list.node.groupMask) || u.areasFileType != kAreasFileBcl) continue;
        const std::string_view name = fieldText(u.areasFileName);
        if (name.empty()) continue;
        std::optional<BclFile> bcl = openBclFile(joinPath(list.netmail.run.systemDir, name));
        if (!bcl) continue;
        // The cap ends the loop even if a file keeps yielding entries.
        for (size_t n = 0; n < kBclMaxEntries; ++n) {
            std::optional<BclEntry> entry = readBclEntry(*bcl);
            if (!entry) break;
            // A tag no area could have is not offered to the node.
            if (!isValidAreaTag(entry->tag) || carried(list.areas, entry->tag)) continue;
            const ListingLine line = listingLine("  ", entry->tag, entry->description, 28);
            reply.addLines(line.text, line.lines);
            ++listed;
        }
    }
    if (listed > 0) reply.finish();
}
