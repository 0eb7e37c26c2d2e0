#pragma once
// Reply links of a base from the MSGID and REPLY CRCs of its messages, found through sorted indexes so that a
// base of a million messages links in n log n instead of n squared.
#include <cstdint>
#include <span>
#include <vector>

// Message numbers (1-based, 0 = none) of each message's links, in message order.
struct JamReplyLinks {
    std::vector<uint32_t> replyTo;    // the first message whose MSGID is this one's REPLY
    std::vector<uint32_t> reply1st;   // the first message whose REPLY is this one's MSGID
    std::vector<uint32_t> replyNext;  // the next one after this replying to the same MSGID, with another MSGID
};

JamReplyLinks jamReplyChains(std::span<const uint32_t> msgIdCrcs, std::span<const uint32_t> replyCrcs);
