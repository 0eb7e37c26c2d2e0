#pragma once
// What the JAM and Hudson parts of Scan share: the export they hand messages to, the error state, the result line.
#include <cstddef>
#include <cstdint>
#include <functional>

struct MessageRecord;

// Exports one message found by Scan: board is the Hudson board (0 for JAM), areaIndex the area's index in the
// area table and number the message's number in its base (JAM only). 0 on success; anything else stops the scan.
using ScanExporter = std::function<int(MessageRecord& message, uint16_t board, size_t areaIndex, uint32_t number)>;

// On a terminal "\r" and spaces after messages were handled, else "\rNo new outgoing messages\n"; elsewhere only
// "No new outgoing messages" when there were none.
void printScanResult(unsigned count);
