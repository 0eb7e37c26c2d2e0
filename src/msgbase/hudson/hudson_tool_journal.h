#pragma once
// The journal of a tool's appends to the real Hudson files (the toss has its own). Before the first append it
// names the last commit and the lengths of echomail.bbs and netmail.bbs; it goes once the appends are committed or
// rolled back. The writer holds it locked, so a journal that can be locked is one a killed tool left: every writer
// that opens the base first cuts the files and the lists back to it, and a killed append leaves the base as it was.
#include <cstdint>
#include <string>
#include <string_view>

#include "msgbase/hudson/hudson_writer.h"
#include "platform/file_handle.h"

class HudsonBase;

inline constexpr std::string_view kHudsonToolJournalName = "msgtool.jnl";
std::string hudsonToolJournalPath(const HudsonBase& base);

// A scan list as it stood when the journal was written.
struct HudsonListExtent {
    std::string path;
    int64_t length = 0;  // 0 also when it was not there
};

// One tool's appends, from the first one to the commit; the owner of the writer keeps it.
class HudsonToolAppends {
public:
    [[nodiscard]] bool active() const { return file_.isOpen(); }
    // Writes and syncs the journal for the writer's last commit (the writer is open on the real files). False, errno
    // set, when it cannot: nothing may be appended then.
    [[nodiscard]] bool begin(const HudsonBase& base);
    // The appends are committed: the journal goes.
    [[nodiscard]] bool end();
    // The writer was closed without a commit (its files are cut back): the lists are cut back too, then end().
    [[nodiscard]] bool rollBack();

private:
    File file_;
    std::string path_;
    HudsonListExtent lists_[2];
};

// Undoes what a killed tool left, if anything: cuts the files and lists back to its journal and removes it. A
// journal another process holds is left alone. False (logged) when it could not be undone.
[[nodiscard]] bool hudsonUndoToolAppends(const HudsonBase& base);
