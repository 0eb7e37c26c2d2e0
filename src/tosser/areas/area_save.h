#pragma once
// End of Toss and Scan: the time stamps of areas that got mail go back into tolvo.ar.
#include <cstdint>

struct AreaTable;
class RecordFile;
struct RunContext;

enum class AreaRun { toss, scan };

// Stamps every record whose tag is exactly that of an area with committed messages: after
// Scan lastScanned, after Toss lastTossed and the "new messages" flag. False when a record
// cannot be read or written.
[[nodiscard]] bool stampAreas(AreaTable& table, RecordFile& file, AreaRun run, int64_t runStart);

// stampAreas on tolvo.ar of the run, then the tables are freed. A missing or unreadable
// tolvo.ar ends the run ("Bad or missing tolvo.ar", exit code 1).
void saveAreas(RunContext& run, AreaTable& table, AreaRun kind, int64_t runStart);
