#pragma once
// Bundles made or extended during this run, so that later packets for the same pair of
// addresses go into the same bundle.
#include <cstddef>
#include <string>
#include <vector>

#include "common/address/ftn_address.h"

struct BundleEntry {
    std::string name;        // 8.3 file name, no directory
    FtnAddress origin;       // own address the bundle is made from
    FtnAddress destination;  // the node it is for (the via node when one is set)
};

inline constexpr size_t kBundleTableSize = 512;

struct BundleTable {
    std::vector<BundleEntry> entries;

    [[nodiscard]] bool full() const { return entries.size() >= kBundleTableSize; }
    void clear() { entries.clear(); }
    // An entry whose name equals name without regard to case.
    [[nodiscard]] bool containsName(std::string_view name) const;
};
