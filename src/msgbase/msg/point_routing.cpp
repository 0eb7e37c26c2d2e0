/*
 * Readdresses netmail sent to one of our nodes to the point whose SysOp it names; the message
 * stays unchanged when no record fits.
 */
#include "msgbase/msg/point_routing.h"

#include <string>

#include "common/address/aka_lookup.h"
#include "common/message/kludge_lines.h"
#include "common/message/message_record.h"
#include "common/text/text_compare.h"
#include "config/records/node_record.h"

bool routeToOwnPoint(MessageRecord& message, std::span<const NodeRecord* const> routePoints,
                     std::span<const AkaEntry> akas) {
    const FtnAddress& to = message.destination;
    for (const NodeRecord* node : routePoints) {
        const FtnAddress point = node->node;
        if (!(node->options & kNodeRoutePoint) || !isOwnPoint(akas, point)) continue;
        // The destination's own point is not compared: mail to 2:280/5 matches a record for
        // 2:280/5.7, gets point 7 and a TOPT line with 7.
        if (point.zone != to.zone || point.net != to.net || point.node != to.node) continue;
        if (compareNoCase(node->sysopName.view(), message.toName.view()) != 0) continue;
        message.destination.point = point.point;
        addKludge(message.text, 0, "TOPT", std::to_string(point.point));
        return true;
    }
    return false;
}
