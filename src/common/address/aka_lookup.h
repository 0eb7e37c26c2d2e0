#pragma once
#include <span>
#include <string>

#include "common/address/ftn_address.h"

// Lookups against the system's own addresses. The list is the configuration's AKA table
// (entry 0 is the main address); an entry with zone 0 is empty and never matches.

// What an index outside the list gives: no address, or the main address.
enum class AkaFallBack { none, mainAddress };
// Entry index (0..31); any other index gives the main address with AkaFallBack::mainAddress, else none.
FtnAddress akaAddress(std::span<const AkaEntry> akas, int index, AkaFallBack fallBack);
// formatAddress of akaAddress; an unknown index with AkaFallBack::none gives "0:0/0.0".
std::string akaText(std::span<const AkaEntry> akas, int index, AkaFallBack fallBack);

// Own AKA index to use towards address. preferred is 1-based (0 = none) and wins when that
// entry is in use; otherwise the first entry equal in zone:net/node, then in zone:net, then
// in zone. No hit gives 0.
int matchAka(std::span<const AkaEntry> akas, const FtnAddress& address, int preferred);

// Index of the entry equal in all four fields, else -1.
int findAka(std::span<const AkaEntry> akas, const FtnAddress& address);
// Index of the first entry equal in net, node and point, else -1.
int findAkaNoZone(std::span<const AkaEntry> akas, const FtnAddress& address);
// The address is a point of one of the own nodes.
[[nodiscard]] bool isOwnPoint(std::span<const AkaEntry> akas, const FtnAddress& address);

// Point 4D address -> fakenet 2D form (zone:fakenet/point); returns the entry index, or -1
// with the address unchanged.
int toFakenet(std::span<const AkaEntry> akas, FtnAddress& address);
// Fakenet form -> point of the own node; returns the entry index, or -1 unchanged.
int fromFakenet(std::span<const AkaEntry> akas, FtnAddress& address);
