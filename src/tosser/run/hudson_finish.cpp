/*
 * Finishes the Hudson work of a command in an order that depends on the kind of command and on
 * sharing mode. An import links first and merges afterwards, a toss without sharing sorts and
 * links in one pass, and a toss with sharing sorts, merges and then links in the real files. With
 * nothing new written, or neither option set, the merge alone is left to do.
 */
#include "tosser/run/hudson_finish.h"

#include "common/run/logging.h"
#include "config/config_options.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_merge.h"
#include "msgbase/hudson_sort/hudson_sort.h"
#include "platform/file_ops.h"
#include "tosser/run/command_run.h"

namespace {

constexpr uint16_t kSort = kMbSortNewMessages;
constexpr uint16_t kLink = kMbUpdateReplyChains;

void sortAndLink(CommandRun& command, uint16_t options, uint32_t first, HudsonSortLock lock) {
    ConfigRecord& cfg = command.run.config;
    const uint16_t saved = cfg.mbOptions;
    // The sorter is not handed these options: it finds them in the configuration, so the two bits
    // are swapped for this call and put back after it. With both set and kLink passed, the sort
    // bit is cleared and the other settings stay.
    cfg.mbOptions = static_cast<uint16_t>((saved & ~(kSort | kLink)) | options);
    (void)sortAndLinkHudson(command.hudson, first, lock, HudsonSortCaller::tosser);  // it logs its failures
    cfg.mbOptions = saved;
}

bool merge(CommandRun& command) {
    if (hudsonMergeShared(command.hudson) == 0) return true;
    command.run.state.hudsonUpdateFailed = 1;
    return false;
}

}  // namespace

void finishHudsonBase(CommandRun& command, HudsonFinishKind kind, HudsonNewMessages written) {
    HudsonBase& base = command.hudson;
    // An import masks the sort bit out even when the settings ask for it, so wanted is then kLink
    // or 0.
    const uint16_t wanted = command.run.config.mbOptions & (kind == HudsonFinishKind::toss ? kSort | kLink : kLink);
    if (written == HudsonNewMessages::none || wanted == 0) {
        (void)merge(command);
        return;
    }
    const uint32_t first = command.hudsonAtStart.headers;
    if (kind == HudsonFinishKind::import) {
        sortAndLink(command, kLink, first,
                    base.sharing() == BaseSharing::on ? HudsonSortLock::take : HudsonSortLock::none);
        (void)merge(command);
        return;
    }
    if (base.sharing() == BaseSharing::off) {
        sortAndLink(command, wanted, first, HudsonSortLock::none);
        return;
    }
    // Sharing mode: the temporary files are sorted, merged, and then the whole real base is linked under the lock.
    if (wanted & kSort) sortAndLink(command, kSort, first, HudsonSortLock::none);
    // Measured before the merge lets the file grow: divided by the header size, it gives the index
    // where the merged messages start. A negative size counts as 0.
    const int64_t realBefore = fileSize(hudsonFileName(base, kHudsonHeaderName, HudsonFiles::real));
    if (!merge(command) || !(wanted & kLink)) return;
    // With sharing switched off the link pass works on the real files; the mode must be on again
    // afterwards for later users of the base.
    base.setSharing(BaseSharing::off);
    sortAndLink(command, kLink, realBefore < 0 ? 0 : static_cast<uint32_t>(realBefore / sizeof(HudsonHeader)),
                HudsonSortLock::take);
    base.setSharing(BaseSharing::on);
}
