#pragma once
// A tool's appends to the real Hudson files beyond its last commit, found again after the tool was stopped: the
// commit point is noted before the first write after a commit and dropped once the next commit is made, so that the
// next tool that takes the lock cuts back what the stopped one left beyond it. Left there, those headers would be
// counted by no msginfo and their message numbers given out again.
#include <string>

class HudsonBase;
struct HudsonCommitPoint;

std::string hudsonAppendJournalPath(const HudsonBase& base);
// Notes the point (written whole under a temporary name, then renamed); false when that fails.
[[nodiscard]] bool hudsonNoteAppendStart(const HudsonBase& base, const HudsonCommitPoint& point);
[[nodiscard]] bool hudsonDropAppendJournal(const HudsonBase& base);
// Cuts the files back to a noted point and drops the note; true also when there is none. A note that is not whole
// is dropped: it was never renamed into place, so nothing was written behind it.
[[nodiscard]] bool hudsonRecoverAppends(const HudsonBase& base);
