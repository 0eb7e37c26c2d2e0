#pragma once
// The ".tlv" files of sharing mode.

class HudsonBase;

// Cuts the temporary files back to what their msginfo records as committed, so that the messages of an
// interrupted packet (which is tossed again) are never merged. 0 on success.
[[nodiscard]] int hudsonTrimTemporary(const HudsonBase& base);

#include <string>

// The merge's record of the real file sizes, kept until the temporary files are gone.
inline constexpr const char* kHudsonMergeJournalName = "msgmerge.tlv";
std::string hudsonMergeJournalPath(const HudsonBase& base);
// A temporary set is known by its header file, which the merge removes first once the real base holds the set.
// Without it, the other temporary files and the merge journal are what a merge cut short while cleaning up left:
// they must not become part of the next set (its msginfo would count the merged messages again). Removes them;
// false when one could not be removed.
[[nodiscard]] bool hudsonRemoveMergedSet(const HudsonBase& base);
