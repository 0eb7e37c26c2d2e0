#pragma once
// The " Nodes " window over an area's export list: move, insert at the sorted place, delete, and
// the read-only, write-only and lock flags of an entry.
#include <cstddef>
#include <span>

#include "config/records/area_record.h"
#include "setup/ui/ui_context.h"

// limit: "Max exports"; aka: the area's origin AKA, for the parts of a node number left out.
// True when the list changed.
[[nodiscard]] bool exportListEditor(UiContext& ui, std::span<ExportEntry> exports, size_t limit, int aka);
// R, W or L on an entry's flags: the one switched, the other two cleared.
uint16_t exportFlagsAfterKey(uint16_t flags, char key);
