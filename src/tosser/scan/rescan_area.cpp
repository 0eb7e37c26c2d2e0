#include "tosser/scan/rescan_area.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "common/address/aka_lookup.h"
#include "common/message/kludge_lines.h"
#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/text/text_compare.h"
#include "config/config_record.h"
#include "config/records/node_record.h"
#include "msgbase/message_base.h"
#include "tosser/areas/area_bases.h"
#include "tosser/areas/area_table.h"
#include "tosser/areas/seenby_rebuild.h"
#include "transport/links/export_map.h"
#include "transport/links/link_table.h"
#include "transport/packets/outbound_packets.h"
#include "transport/packets/packet_writer.h"

namespace {

// The area with exactly this tag; the table's index folds case, so a hit is checked.
AreaEntry* findExactArea(AreaTable& table, std::string_view tag) {
    // Two tags may differ only in case: if the lookup for "TEST" returns the area "Test", the loop
    // below goes through the table for the exact tag.
    AreaEntry* area = table.findArea(tag);
    if (area == nullptr || area->areaTag == tag) return area;
    for (AreaEntry& other : table.areas)
        if (other.areaTag == tag) return &other;
    return nullptr;
}

void report(const std::string& line, std::string* firstReply, std::string* secondReply) {
    logAreaMgr(line);
    for (std::string* reply : {firstReply, secondReply})
        if (reply) *reply += line + "\r";
}

// The node's link for the area's own AKA, made when the area load did not need it.
LinkEntry* linkFor(PacketOutput& out, NodeRecord& node, const AreaEntry& area, int& index) {
    // The caller gets the link's place in the table through index, since that number is also its
    // bit in ExportBits.
    index = out.links.find(node.node, area.originAka);
    if (index < 0) {
        LinkEntry link;
        initLink(link, area.originAka, node.node, out.config.akaList, &node, node);
        index = out.links.add(std::move(link));
        if (index < 0) {
            logMessage("Can't send mail to more than 1024 nodes in one run", LOG_ALWAYS);
            return nullptr;
        }
    }
    return &out.links[static_cast<size_t>(index)];
}

// Sends the messages one by one; each is committed, so a failure later keeps those sent.
class RescanSender {
public:
    RescanSender(RescanContext& rescan, const AreaEntry& area, LinkEntry& link, size_t linkIndex)
        : rescan_(rescan), area_(area), link_(link) {
        // Only this link's bit is set, so the rescan is not addressed to the area's other links.
        bits_.set(linkIndex, kLinkNormal);
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const std::string origin = akaText(rescan.out.config.akaList, area.originAka, AkaFallBack::mainAddress);
        header_ = "AREA:" + area.areaTag + "\r\x01RESCANNED" + programStamp(origin, now, runName());
    }

    // False when the packet cannot be written: the rescan ends there.
    bool send(MessageRecord& message) {
        const ConfigRecord& config = rescan_.out.config;
        // Each message starts from the same single link bit, whatever the calls below do to this
        // copy.
        ExportBits bits = bits_;
        buildSeenByPath(message, bits, area_, &link_, rescan_.out.links, config, rescan_.work);
        message.origin = akaAddress(config.akaList, area_.originAka, AkaFallBack::mainAddress);
        message.destination = link_.exportAddress;
        // Goes in at position 0 after buildSeenByPath has worked on the text, so the AREA: line
        // comes first.
        insertText(message.text, 0, header_);
        if (writeEchomail(rescan_.out, message, area_.options, bits) != 0) return false;
        if (commitPackets(rescan_.out) != 0) return false;
        // Counted only after the commit, so the reported number leaves out a message whose packet
        // failed.
        ++count_;
        return true;
    }

    unsigned count() const { return count_; }

private:
    RescanContext& rescan_;
    const AreaEntry& area_;
    LinkEntry& link_;
    ExportBits bits_;
    std::string header_;
    unsigned count_ = 0;
};

// Counts the area's active messages down over its existing ones in file order; the last maxCount are taken.
class TakeLast {
public:
    TakeLast(uint32_t active, unsigned maxCount) : remaining_(active), maxCount_(maxCount) {}
    // With 10 active messages and maxCount 3 the counter runs from 10 down to 4 (not taken), then
    // 3, 2, 1 (taken). It is signed and 64 bits wide, so if more messages turn up than were
    // counted it goes below 0, and these are still taken.
    bool next() { return remaining_-- <= int64_t{maxCount_}; }

private:
    int64_t remaining_;
    unsigned maxCount_;
};

// The log lines each kind has always had.
void logCannotOpen(const AreaEntry& area, BaseKind kind) {
    if (kind == BaseKind::jam)
        logPrintf(LOG_ALWAYS, "Can't open JAM base %s for rescan", area.jamPath.c_str());
    else
        logPrintf(LOG_ALWAYS, "Can't open message base files for rescan of %s", area.areaTag.c_str());
}

// The files as they are on disk: in a toss the Hudson writer works on its temporary set meanwhile.
int rescanBase(RescanContext& rescan, RescanSender& sender, const AreaEntry& area, unsigned maxCount) {
    MessageBaseContext context{rescan.out.config, &rescan.jam, &rescan.hudson};
    const BaseLocation location = areaBaseLocation(area);
    BaseStatus status;
    std::unique_ptr<MessageBase> base = openMessageBaseForReading(location, context, status);
    uint32_t active = 0;
    uint32_t highest = 0;
    if (!base || !base->count(active, highest).ok()) {
        logCannotOpen(area, location.kind);
        return -1;
    }
    logPrintf(LOG_ALWAYS, "Scanning for messages in %s area: %s", location.kind == BaseKind::jam ? "JAM" : "HUDSON",
              area.areaTag.c_str());
    TakeLast take(active, maxCount);
    for (uint32_t number = 0; base->next(number, number).ok() && number != 0;) {
        if (!take.next()) continue;
        if (base->read(number, ReadPart::echomail, rescan.message).ok() && !sender.send(rescan.message)) break;
    }
    return 0;
}

}  // namespace

int rescanArea(RescanContext& rescan, NodeRecord& node, std::string_view areaTag, unsigned maxCount,
               std::string* firstReply, std::string* secondReply) {
    AreaEntry* area = findExactArea(rescan.table, areaTag);
    if (area == nullptr) return -1;
    if (area->isPassThrough()) {
        report("Can't rescan pass-through area " + area->areaTag, firstReply, secondReply);
        return 0;
    }
    int linkIndex = -1;
    LinkEntry* link = linkFor(rescan.out, node, *area, linkIndex);
    if (link == nullptr) return -1;

    RescanSender sender(rescan, *area, *link, static_cast<size_t>(linkIndex));
    const int result = rescanBase(rescan, sender, *area, maxCount);
    static_cast<void>(finishLinkPacket(rescan.out, *link));  // what fails there is logged there
    if (result < 0) return result;

    std::fputs("\r", stdout);
    std::fflush(stdout);
    report("Rescanned " + std::to_string(sender.count()) + " messages in area " + area->areaTag, firstReply,
           secondReply);
    return static_cast<int>(sender.count());
}
