#include "msgbase/hudson_sort/hudson_reply_links.h"

#include <unordered_map>
#include <vector>

#include "common/message/message_lines.h"
#include "common/text/crc32.h"

// Always from the subject itself: the CRC a date stamp carries is of the whole subject, "Re:" included, and would
// keep a reply out of its thread.
uint32_t hudsonSubjectKey(const HudsonHeader& header) {
    return crc32UpperNoDigits(stripReplyPrefix(hudsonText(header.subject)));
}

void linkHudsonThreads(std::span<HudsonThreadEntry> inOrder) {
    // The last entry seen of each (board, subject key).
    std::unordered_map<uint64_t, size_t> last;
    last.reserve(inOrder.size());
    for (size_t i = 0; i < inOrder.size(); ++i) {
        HudsonThreadEntry& entry = inOrder[i];
        entry.prevReply = entry.nextReply = 0;
        if (entry.deleted || entry.board < 1 || entry.board > kHudsonBoards) continue;
        const uint64_t key = uint64_t{entry.board} << 32 | entry.subjectKey;
        const auto [at, fresh] = last.try_emplace(key, i);
        if (fresh) continue;
        HudsonThreadEntry& earlier = inOrder[at->second];
        entry.prevReply = earlier.number;
        earlier.nextReply = entry.number;
        at->second = i;
    }
}

void linkHudsonHeaders(std::span<HudsonHeader> headers) {
    std::vector<HudsonThreadEntry> entries(headers.size());
    for (size_t i = 0; i < headers.size(); ++i) {
        const HudsonHeader& h = headers[i];
        const bool deleted = (h.msgAttr & kHudsonDeleted) != 0;
        entries[i] = {h.msgNum, h.board, deleted, deleted ? 0 : hudsonSubjectKey(h)};
    }
    linkHudsonThreads(entries);
    for (size_t i = 0; i < headers.size(); ++i) {
        headers[i].prevReply = entries[i].prevReply;
        headers[i].nextReply = entries[i].nextReply;
    }
}
