#pragma once
// Reading messages back from the base opened by hudsonOpenWrite (Scan, the bad-board re-toss), and marking
// exported ones.
#include <cstdint>
#include <memory>

#include "msgbase/hudson/hudson_records.h"
#include "platform/file_handle.h"

class HudsonBase;
struct MessageRecord;
struct HudsonWriterState;

enum HudsonReadMode {
    kHudsonReadOutgoing = 0,  // only local mail not yet exported
    kHudsonReadAny = 1,       // rescan
    kHudsonReadRetoss = 2,    // bad-board re-toss
    kHudsonReadStored = 3,    // the tools: every stored message, also LOK ones and netmail to this system
};

// Reads header record n and its text into message. Returns the board, -1 when the message is to be skipped,
// 0 at the end of the file or on a read error. stored, when given, gets the header once it is read.
[[nodiscard]] int hudsonReadRecord(HudsonBase& base, uint32_t n, MessageRecord& message, int mode,
                                   HudsonHeader* stored = nullptr);

// Updates the header hudsonReadRecord read last after its export (message as exported, with its SEEN-BY and
// PATH lines). Non-zero on failure.
[[nodiscard]] int hudsonMarkSent(HudsonBase& base, const MessageRecord& message);

// The real files (msginfo, msghdr, msgtxt, msgidx) opened read-only for a rescan while the run's writer may be
// open: for as long as this lives the writer's state is a view of them (hudsonReadRecord reads from them, its
// counts and base information are theirs), and the writer's own files and buffers are set aside untouched. Nothing
// is to be written through the view.
class HudsonReadOnlyFiles {
public:
    explicit HudsonReadOnlyFiles(HudsonBase& base);
    ~HudsonReadOnlyFiles();
    HudsonReadOnlyFiles(const HudsonReadOnlyFiles&) = delete;
    HudsonReadOnlyFiles& operator=(const HudsonReadOnlyFiles&) = delete;

    // False when one of the files cannot be opened; nothing is set aside then.
    [[nodiscard]] bool opened() const { return saved_ != nullptr; }

private:
    HudsonBase& base_;
    std::unique_ptr<HudsonWriterState> saved_;
};
