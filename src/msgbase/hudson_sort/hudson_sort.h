#pragma once
// Sorting the messages behind a first record of the Hudson base (by board, then subject or date), numbering them
// on from the last message before them, and rebuilding the reply chains of the whole base by subject.
#include <cstdint>

class HudsonBase;

// Whether the link-only path takes the msginfo.bbs lock (and gives the base up on an unlock request).
enum class HudsonSortLock { none, take };
// Whose texts: the tosser's, about new messages, or the Sort command's, about all unread ones.
enum class HudsonSortCaller { tosser, tools };

enum class [[nodiscard]] HudsonSortOutcome{nothingToDo, done, failed};

// Works on the files of hudsonFileName without "real" (".tlv" in sharing mode). The sort, "Use subject" and link
// bits are read from the configuration's mbOptions, which callers set in memory first. Failures are logged; a
// failure leaves the base as it was, except that a link-only update stopped by an unlock request has linked part
// of it. Exits (code 1) when the link-only update cannot open the header file.
HudsonSortOutcome sortAndLinkHudson(HudsonBase& base, uint32_t first, HudsonSortLock lock, HudsonSortCaller caller);
