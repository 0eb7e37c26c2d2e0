/*
 * Takes the SEEN-BY and PATH lines out of an echomail text and formats new ones for the links it
 * goes to. The received entries are sorted first, since the search for links that already have the
 * message relies on that order. Links, own AKAs and the own address are then added to two lists, a
 * full one and a tiny one that starts empty. Besides the lines, the caller gets back export bits
 * from which links may have been removed.
 */
#include "tosser/areas/seenby_rebuild.h"

#include <algorithm>

#include "common/message/control_lines.h"
#include "common/message/message_record.h"
#include "config/config_options.h"
#include "config/config_record.h"
#include "config/records/area_record.h"
#include "tosser/areas/area_table.h"

namespace {

bool lessNetNode(const NetNode& a, const NetNode& b) { return compareNetNode(a, b) < 0; }

// The own address in the SEEN-BY and PATH, and whether it is in fakenet form.
struct OwnAddress {
    FtnAddress address;
    bool fakenet = false;
};

// The fakenet form applies when the origin AKA is a point with a fakenet and at least one link of
// the message uses it. The point number then takes the node's place: 2:280/100.5 with fakenet
// 31000 becomes 2:31000/5.
OwnAddress ownAddressFor(const AreaEntry& area, const ExportBits& bits, const LinkTable& links,
                         const ConfigRecord& config) {
    OwnAddress own;
    const AkaEntry aka = area.originAka < kAkaCount ? config.akaList[area.originAka] : AkaEntry{};
    own.address = aka.address;
    if (aka.address.point == 0 || aka.fakenet == 0) return own;
    bool linkUsesFakenet = false;
    bits.forEachLink([&](size_t link) {
        if (link < links.size() && links[link].fakenetUsed) linkUsesFakenet = true;
    });
    if (linkUsesFakenet) {
        own.address = {aka.address.zone, aka.fakenet, aka.address.point, 0};
        own.fakenet = true;
    }
    return own;
}

// The fakenets of the own addresses, looked up once per message rather than once per entry.
struct OwnFakenets {
    explicit OwnFakenets(const ConfigRecord& config) {
        for (const AkaEntry& aka : config.akaList)
            if (aka.address.zone != 0 && aka.fakenet != 0) nets[count++] = aka.fakenet;
    }
    bool contains(uint16_t net) const { return std::find(nets, nets + count, net) != nets + count; }
    uint16_t nets[kAkaCount] = {};
    size_t count = 0;
};

// The tiny list holds just what passes through here, while seenBy also has the received entries.
void addToBoth(SeenByWork& work, NetNode entry) {
    insertNetNode(work.seenBy, entry);
    insertNetNode(work.tiny, entry);
}

}  // namespace

void buildSeenByPath(MessageRecord& message, ExportBits& exportBits, const AreaEntry& area, const LinkEntry* singleLink,
                     const LinkTable& links, const ConfigRecord& config, SeenByWork& work) {
    ControlLines lines = findControlLines(message.text);
    buildSeenByPath(message, exportBits, area, singleLink, links, config, work, lines);
}

void buildSeenByPath(MessageRecord& message, ExportBits& exportBits, const AreaEntry& area, const LinkEntry* singleLink,
                     const LinkTable& links, const ConfigRecord& config, SeenByWork& work, ControlLines& lines) {
    // Worked out before links are taken out of exportBits below, so a link removed there still
    // counts for the form of the own address.
    const OwnAddress own = ownAddressFor(area, exportBits, links, config);
    const NetNode ownEntry{own.address.net, own.address.node};

    work.seenBy.clear();
    work.tiny.clear();
    work.path.clear();
    parseSeenByPath(message.text, NetNodeKind::seenBy, work.seenBy, lines);
    work.received.clear();
    const OwnFakenets fakenets(config);
    // Entries in one of the own fakenets are dropped and do not travel on to other systems.
    for (const NetNode& entry : work.seenBy)
        if (fakenets.count == 0 || !fakenets.contains(entry.net)) work.received.push_back(entry);
    // Most lines arrive sorted already.
    if (!std::is_sorted(work.received.begin(), work.received.end(), lessNetNode))
        std::sort(work.received.begin(), work.received.end(), lessNetNode);
    work.seenBy.clear();
    for (const NetNode& entry : work.received) work.seenBy.push(entry);

    if (singleLink) {
        if (!singleLink->isPoint()) addToBoth(work, {singleLink->linkAddress.net, singleLink->linkAddress.node});
    } else {
        const bool useSeenBy = (area.options & kAreaUseSeenBy) != 0;
        exportBits.forEachReceiver([&](size_t index) {
            const LinkEntry& link = links[index];
            // Points and fakenet links do not appear in SEEN-BY and are not checked against it, so
            // they keep their export bits.
            if (link.isPoint() || link.fakenetUsed) return;
            if (!nodeTakesEchomail(*link.node, message.toName.view())) return;
            const NetNode entry{link.linkAddress.net, link.linkAddress.node};
            // Searches received and not work.seenBy, which grows during this loop: two links with
            // the same net and node would otherwise put each other out.
            if (useSeenBy && std::binary_search(work.received.begin(), work.received.end(), entry, lessNetNode)) {
                exportBits.clear(index);
                return;
            }
            addToBoth(work, entry);
        });
    }

    // Bit i stands for akaList[i], so 5 adds AKAs 0 and 2. Point AKAs are left out.
    for (int i = 0; i < kAkaCount; ++i) {
        if (!(area.seenByAkas & (uint32_t{1} << i))) continue;
        const FtnAddress aka = config.akaList[i].address;
        if (aka.zone != 0 && aka.net != 0 && aka.point == 0) addToBoth(work, {aka.net, aka.node});
    }
    // An own address in fakenet form goes in only when the list would otherwise be empty.
    if (work.seenBy.empty() || !own.fakenet) addToBoth(work, ownEntry);

    message.seenBy = formatSeenByPath(NetNodeKind::seenBy, work.seenBy.entries());
    message.tinySeenBy = formatSeenByPath(NetNodeKind::seenBy, work.tiny.entries());

    parseSeenByPath(message.text, NetNodeKind::path, work.path, lines);
    message.ownPath.clear();
    // The fakenet form has point 0 and so does not take this exit, which passes the PATH on
    // without an own entry and leaves ownPath empty.
    if (own.address.point != 0 && !(config.mailOptions & kMailNoPointInPath)) {
        message.path = formatSeenByPath(NetNodeKind::path, work.path.entries());
        return;
    }
    // A PATH that already ends in the own entry is not extended: "280/1 280/5" stays as it is for
    // 280/5. In fakenet form the own entry is used just to start an empty PATH.
    if (work.path.empty())
        work.path.push(ownEntry);
    else if (!own.fakenet && !(work.path[work.path.size() - 1] == ownEntry))
        work.path.push(ownEntry);
    message.path = formatSeenByPath(NetNodeKind::path, work.path.entries());
    const NetNode ownOnly[] = {ownEntry};
    message.ownPath = formatSeenByPath(NetNodeKind::path, ownOnly);
}
