#pragma once
// One run's Hudson message base: the configuration it works under, the run's start, the writer and the msginfo.bbs
// lock. The command that uses the base owns it and passes it down; nothing of it outlives the command.
#include <cstdint>
#include <functional>

#include "msgbase/base_sharing.h"
#include "msgbase/hudson/hudson_lock_state.h"
#include "msgbase/hudson/hudson_writer_state.h"

struct ConfigRecord;
enum class HudsonMergePoint;

// When msginfo.bbs is locked: in sharing mode only, or always (the tools).
enum class HudsonInfoLock { whenSharing, always };

class HudsonBase {
public:
    // The configuration is kept by reference for the whole run (callers may change mbOptions bits in memory).
    // runStart: the run's start, stamped on the headers it writes.
    HudsonBase(const ConfigRecord& config, int64_t runStart) : config_(config), runStart_(runStart) {}
    HudsonBase(const HudsonBase&) = delete;
    HudsonBase& operator=(const HudsonBase&) = delete;

    const ConfigRecord& config() const { return config_; }
    int64_t runStart() const { return runStart_; }

    BaseSharing sharing() const { return sharing_; }
    void setSharing(BaseSharing sharing) { sharing_ = sharing; }

    [[nodiscard]] HudsonInfoLock infoLock() const { return infoLock_; }
    void setInfoLock(HudsonInfoLock lock) { infoLock_ = lock; }

    // The files hudsonOpenWrite opened, shared by the writer, the reader, the update after export and the
    // bad-board re-toss.
    HudsonWriterState& writer() { return writer_; }
    const HudsonWriterState& writer() const { return writer_; }
    HudsonLockState& lock() { return lock_; }

    // Where a test interrupts the merge (setHudsonMergeHook); empty in a real run.
    std::function<void(HudsonMergePoint)>& mergeHook() { return mergeHook_; }

private:
    const ConfigRecord& config_;
    int64_t runStart_;
    BaseSharing sharing_ = BaseSharing::on;
    HudsonInfoLock infoLock_ = HudsonInfoLock::whenSharing;
    HudsonWriterState writer_;
    HudsonLockState lock_;
    std::function<void(HudsonMergePoint)> mergeHook_;
};
