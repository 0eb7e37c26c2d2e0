/*
 * Searches the run's bundles by name alone, ignoring addresses; an empty table gives false.
 */
#include "transport/bundles/bundle_table.h"

#include "common/text/text_compare.h"

bool BundleTable::containsName(std::string_view name) const {
    for (const BundleEntry& e : entries)
        if (compareNoCase(e.name, name) == 0) return true;
    return false;
}
