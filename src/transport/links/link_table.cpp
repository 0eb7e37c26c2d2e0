/*
 * Sets up links and keeps them findable by address. initLink chooses the own AKA, then puts both
 * addresses into the form the link's packets need; the filled entry goes to LinkTable::add, which
 * appends it and records its index under the export address. Entries are not removed one by one,
 * so an index stays valid until clear().
 */
#include "transport/links/link_table.h"

#include <cstring>

#include "common/address/aka_lookup.h"
#include "common/run/logging.h"
#include "common/text/text_compare.h"

int initLink(LinkEntry& link, int requestedAka, const FtnAddress& exportAddress, std::span<const AkaEntry> akas,
             NodeRecord* node, NodeRecord& fallback) {
    link = LinkEntry{};
    link.linkAddress = exportAddress;
    link.exportAddress = exportAddress;
    link.requestedAka = static_cast<int16_t>(requestedAka);
    link.nodeDefined = node != nullptr;
    link.node = node ? node : &fallback;

    // useAka counts from 1, so 3 means akas[2], and 0 selects nothing here. A usable one wins over
    // requestedAka.
    const unsigned useAka = link.node->useAka;
    int aka;
    if (useAka >= 1 && useAka <= static_cast<unsigned>(kAkaCount) && akas[useAka - 1].address.zone != 0)
        aka = static_cast<int>(useAka) - 1;
    else if (requestedAka == kMatchAka)
        aka = matchAka(akas, exportAddress, static_cast<int>(useAka));
    else
        aka = requestedAka;
    // Catches a negative or too large result from either source; AKA 0 stands in.
    if (aka < 0 || aka >= kAkaCount) aka = 0;
    link.akaIndex = static_cast<uint16_t>(aka);
    link.ownAddress = akas[aka].address;

    int warnings = 0;
    if (!link.nodeDefined) {
        logPrintf(LOG_ALWAYS, "Warning: Node %s is not defined in the node manager",
                  formatAddress(exportAddress).c_str());
        ++warnings;
    }
    if (link.isType2Plus()) return warnings;

    // The result is dropped here, as fakenetUsed records the link address alone. A point still set
    // after both calls leads to the warning below.
    toFakenet(akas, link.ownAddress);
    link.fakenetUsed = toFakenet(akas, link.linkAddress) >= 0 ? 1 : 0;
    if (link.ownAddress.point != 0 || link.linkAddress.point != 0) {
        if (aka == 0)
            logMessage("Warning: Fakenet not defined but required for the main node number", LOG_ALWAYS);
        else
            logPrintf(LOG_ALWAYS, "Warning: Fakenet not defined but required for AKA %u", static_cast<unsigned>(aka));
        ++warnings;
    }
    return warnings;
}

uint64_t LinkTable::key(const FtnAddress& a) {
    uint64_t k;
    std::memcpy(&k, &a, sizeof k);
    return k;
}

int LinkTable::find(const FtnAddress& exportAddress, int requestedAka) const {
    auto it = byAddress_.find(key(exportAddress));
    if (it == byAddress_.end()) return -1;
    for (uint16_t i : it->second)
        if (links_[i].requestedAka == requestedAka) return i;
    return -1;
}

int LinkTable::add(LinkEntry link) {
    // Within this limit the constructor's reserve is enough, so push_back does not move entries
    // and references to them stay valid. The limit also keeps indices within uint16_t.
    if (links_.size() >= kMaxLinkCount) return -1;
    int index = static_cast<int>(links_.size());
    byAddress_[key(link.exportAddress)].push_back(static_cast<uint16_t>(index));
    links_.push_back(std::move(link));
    return index;
}

void LinkTable::clear() {
    links_.clear();
    byAddress_.clear();
}

bool nodeTakesEchomail(const NodeRecord& node, std::string_view toName) {
    if (node.options & kNodeActive) return true;
    return !(node.options & kNodeNoSysopMail) && compareNoCase(toName, node.sysopName.view()) == 0;
}
