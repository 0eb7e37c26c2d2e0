#pragma once
// The sorted msghdr, msgidx and msgtoidx are written beside the base as "*.!!!" files and take the names of the set
// together: a journal written before the first rename lets whoever opens the base next finish the renames, so the
// three never get out of step, wherever a crash or a full disk stops the sort.
#include <span>
#include <string>

#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_records.h"
#include "platform/file_handle.h"

class HudsonBase;

inline constexpr const char* kHudsonSortJournalName = "msgsort.!!!";

class HudsonSortedFiles {
public:
    // Removes what an earlier sort left and creates the three new files for the set (".tlv" or ".bbs").
    [[nodiscard]] bool create(const HudsonBase& base, HudsonFiles files);
    [[nodiscard]] bool append(std::span<const HudsonHeader> headers, std::span<const HudsonIndex> indexes,
                              std::span<const HudsonToIndex> toIndexes);
    // Syncs the new files and, when the new header file is as long as the old one (headerBytes), puts all three
    // in place. False when nothing was replaced (the new files are removed) or the renames could not finish
    // (the journal then finishes them on the next open).
    [[nodiscard]] bool install(int64_t headerBytes);
    int error() const { return error_; }

private:
    enum { Header, Index, ToIndex, Count };
    bool fail(int error);
    std::string dir_;
    std::string ext_;
    std::string temp_[Count];
    std::string target_[Count];
    File file_[Count];
    int error_ = 0;
};

// Finishes a replacement a crash cut short (its journal is there) or removes the new files of one that never got
// to its journal. Run before the base is read or written. False when that fails: the base is then not to be used.
[[nodiscard]] bool hudsonFinishSort(const HudsonBase& base);
