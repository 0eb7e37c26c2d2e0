/*
 * Overlays NodeRecord on the caller's bytes; the reference dies with them.
 */
#include "config/records/node_record.h"

#include <cassert>

NodeRecord& nodeRecordIn(std::span<uint8_t> record) {
    assert(record.size() >= sizeof(NodeRecord));
    return *reinterpret_cast<NodeRecord*>(record.data());
}
