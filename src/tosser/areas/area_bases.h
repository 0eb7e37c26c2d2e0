#pragma once
// The message bases of a command's areas through their handles: each opened on first use and kept for the run, so
// that storing a message costs no open.
#include <cstddef>
#include <memory>
#include <vector>

#include "msgbase/message_base.h"

struct AreaEntry;

// Where the area's messages are: its JAM base, else its Hudson board (0 for a pass-through area).
BaseLocation areaBaseLocation(const AreaEntry& area);

class AreaBases {
public:
    AreaBases(const ConfigRecord& config, JamBases& jam, HudsonBase& hudson) : context_{config, &jam, &hudson} {}
    AreaBases(const AreaBases&) = delete;
    AreaBases& operator=(const AreaBases&) = delete;

    // The handle of the area at index of the table; nullptr with status set when its base cannot be opened. A
    // handle opened for another area at that index (the table changed) is opened anew.
    MessageBase* open(size_t index, const AreaEntry& area, BaseStatus& status);
    MessageBaseContext& context() { return context_; }

private:
    MessageBaseContext context_;
    std::vector<std::unique_ptr<MessageBase>> handles_;
};
