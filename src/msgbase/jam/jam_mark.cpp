/*
 * Changes attribute bits of one stored message by rewriting its fixed header where it lies; text,
 * subfields and index record stay untouched. jamChangeAttribute closes whatever is open, opens the
 * base and takes the header lock, then changeLocked finds the message through the index. What
 * changeLocked reports in JamChange decides whether the lock is simply released or the base header
 * is updated too.
 */
#include "msgbase/jam/jam_mark.h"

#include <vector>

#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_header_io.h"
#include "msgbase/jam/jam_lock.h"

namespace {

// What a change wrote: nothing, or the header, with the change to ActiveMsgs it asks for.
struct JamChange {
    bool written = false;
    int activeChange = 0;
};

JamMarkResult changeLocked(JamOpenBase& base, uint32_t number, uint32_t set, uint32_t clear, JamChange& change) {
    JamBaseHeader current;
    if (!jamReadBaseHeader(base.jhr, current)) return JamMarkResult::failed;
    if (number < current.baseMsgNum) return JamMarkResult::notFound;
    // The index position is the distance from BaseMsgNum: with BaseMsgNum 5, message 7 is record
    // 2. A number past the end yields no record.
    const std::vector<JamIndexRecord> records = jamReadIndex(base.jdx, number - current.baseMsgNum, 1);
    if (records.size() != 1 || records[0].hdrOffset == kJamRemovedHeader) return JamMarkResult::notFound;
    JamMessageHeader header;
    if (!jamReadHeaderOnly(base.jhr, records[0].hdrOffset, header)) return JamMarkResult::failed;
    // clear is applied last, so a bit given in both set and clear ends up off.
    const uint32_t changed = (header.attribute | set) & ~clear;
    const bool wasDeleted = (header.attribute & kJamAttrDeleted) != 0;
    const bool isDeleted = (changed & kJamAttrDeleted) != 0;
    if (changed == header.attribute) return JamMarkResult::done;
    header.attribute = changed;
    // Raised before the write, so that a failed write still leads to jamHeaderUpdate, with
    // activeChange left at 0.
    change.written = true;
    if (!jamWriteHeaderOnly(base.jhr, records[0].hdrOffset, header)) return JamMarkResult::failed;
    change.activeChange = wasDeleted == isDeleted ? 0 : isDeleted ? -1 : 1;
    return JamMarkResult::done;
}

}  // namespace

JamMarkResult jamChangeAttribute(JamBases& bases, const std::string& basePath, uint32_t number, uint32_t set,
                                 uint32_t clear) {
    bases.closeAll();
    if (!bases.open(basePath)) return JamMarkResult::failed;
    JamOpenBase& base = bases.current();
    if (!jamHeaderLock(bases, base.jhr)) {
        bases.closeAll();
        return JamMarkResult::failed;
    }
    JamChange change;
    JamMarkResult result = changeLocked(base, number, set, clear, change);
    // A header write that may have landed counts as a change of the base, for readers that watch ModCounter.
    if (!change.written)
        jamHeaderUnlock(bases, base.jhr);
    else if (!jamHeaderUpdate(bases, base.jhr, change.activeChange))
        result = JamMarkResult::failed;
    bases.closeAll();
    return result;
}
