/*
 * Every search here is a linear scan through firstInUse, which skips empty entries and gives the
 * lowest matching index, so the order of the table decides between equal candidates. The index
 * functions do no search and only guard the range. The two fakenet functions rewrite the caller's
 * address in place, and do so only after a hit, so -1 also means the address is untouched.
 */
#include "common/address/aka_lookup.h"

namespace {
bool inUse(const AkaEntry& entry) { return entry.address.zone != 0; }

template <class Predicate>
int firstInUse(std::span<const AkaEntry> akas, Predicate matches) {
    for (size_t i = 0; i < akas.size(); ++i)
        if (inUse(akas[i]) && matches(akas[i])) return static_cast<int>(i);
    return -1;
}
}  // namespace

FtnAddress akaAddress(std::span<const AkaEntry> akas, int index, AkaFallBack fallBack) {
    // The sign is tested before the cast, since a negative index would become a huge size_t. An
    // empty entry inside the range is returned as it is, without the fall-back.
    if (index >= 0 && static_cast<size_t>(index) < akas.size()) return akas[index].address;
    if (fallBack == AkaFallBack::mainAddress && !akas.empty()) return akas[0].address;
    return {};
}

std::string akaText(std::span<const AkaEntry> akas, int index, AkaFallBack fallBack) {
    bool known = index >= 0 && static_cast<size_t>(index) < akas.size();
    // Written out because formatAddress leaves out a zero zone and point and would give "0/0".
    if (!known && fallBack == AkaFallBack::none) return "0:0/0.0";
    return formatAddress(akaAddress(akas, index, fallBack));
}

int matchAka(std::span<const AkaEntry> akas, const FtnAddress& address, int preferred) {
    // A preferred value of 2 selects akas[1]; when that entry is empty, the search below decides.
    if (preferred >= 1 && static_cast<size_t>(preferred) <= akas.size() && inUse(akas[preferred - 1]))
        return preferred - 1;
    // Each pass is looser than the one before and runs over the whole table. With 2:5020/999 at 0
    // and 2:280/1 at 1, the address 2:280/5 fails here, then hits 1 by net, where the zone pass
    // would have given 0.
    int hit = firstInUse(akas, [&](const AkaEntry& e) {
        return e.address.zone == address.zone && compareNetNode(e.address, address) == 0;
    });
    if (hit < 0)
        hit = firstInUse(
            akas, [&](const AkaEntry& e) { return e.address.zone == address.zone && e.address.net == address.net; });
    if (hit < 0) hit = firstInUse(akas, [&](const AkaEntry& e) { return e.address.zone == address.zone; });
    return hit < 0 ? 0 : hit;
}

int findAka(std::span<const AkaEntry> akas, const FtnAddress& address) {
    return firstInUse(akas, [&](const AkaEntry& e) { return e.address == address; });
}

int findAkaNoZone(std::span<const AkaEntry> akas, const FtnAddress& address) {
    return firstInUse(akas, [&](const AkaEntry& e) { return compareAddressNoZone(e.address, address) == 0; });
}

bool isOwnPoint(std::span<const AkaEntry> akas, const FtnAddress& address) {
    if (address.point == 0) return false;
    return firstInUse(akas, [&](const AkaEntry& e) {
               // An own entry that is itself a point does not count as a boss node.
               return e.address.point == 0 && e.address.zone == address.zone && compareNetNode(e.address, address) == 0;
           }) >= 0;
}

int toFakenet(std::span<const AkaEntry> akas, FtnAddress& address) {
    if (address.point == 0) return -1;
    int hit =
        firstInUse(akas, [&](const AkaEntry& e) { return e.fakenet != 0 && compareNetNode(e.address, address) == 0; });
    if (hit < 0) return -1;
    const AkaEntry& entry = akas[hit];
    // The zone comes from the entry, as the search ignores it: with fakenet 31999 on 2:5020/999,
    // point 2:5020/999.7 becomes 2:31999/7.
    address = {entry.address.zone, entry.fakenet, address.point, 0};
    return hit;
}

int fromFakenet(std::span<const AkaEntry> akas, FtnAddress& address) {
    if (address.point != 0) return -1;
    // The test for 0 keeps an address in net 0 from matching entries that have no fakenet.
    int hit = firstInUse(akas, [&](const AkaEntry& e) { return e.fakenet != 0 && e.fakenet == address.net; });
    if (hit < 0) return -1;
    const AkaEntry& entry = akas[hit];
    address = {entry.address.zone, entry.address.net, entry.address.node, address.node};
    return hit;
}
