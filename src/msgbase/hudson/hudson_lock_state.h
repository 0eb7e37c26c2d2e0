#pragma once
// What the msginfo.bbs lock of one Hudson base holds between hudsonLockInfo and hudsonUnlockInfo.
#include <ctime>
#include <optional>

#include "platform/file_handle.h"

struct HudsonLockState {
    File info;
    bool locked = false;
    std::optional<timespec> signalTime;  // none: file missing
};
