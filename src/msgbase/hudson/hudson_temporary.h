#pragma once
// The ".tlv" files of sharing mode.

class HudsonBase;

// Cuts the temporary files back to what their msginfo records as committed, so that the messages of an
// interrupted packet (which is tossed again) are never merged. 0 on success.
int hudsonTrimTemporary(const HudsonBase& base);

#include <string>

// The merge's record of the real file sizes, kept until the temporary files are gone.
inline constexpr const char* kHudsonMergeJournalName = "msgmerge.tlv";
std::string hudsonMergeJournalPath(const HudsonBase& base);
// Removes a journal that belongs to no temporary file set any more.
void hudsonForgetMergeJournal(const HudsonBase& base);
