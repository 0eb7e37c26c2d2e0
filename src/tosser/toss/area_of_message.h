#pragma once
// Which area an inbound message belongs to, by the AREA line at the start of its text.
#include <string>

struct TossRun;

inline constexpr int kNetmailArea = -1;
inline constexpr int kBadArea = -4;

// Area index, kNetmailArea for a text without AREA line, or kBadArea (invalid tag, unknown, local or inactive
// area). An area found by its alias gets its own tag in the AREA line. Unknown tags go to tolvo.bde.
int areaOfMessage(TossRun& toss, std::string& text);

// The alias index of the run's areas (a comment beginning with '^' names a second tag).
void indexAliasTags(TossRun& toss);
