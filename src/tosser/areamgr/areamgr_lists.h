#pragma once
// The listing replies of an AreaMgr request: help text, available areas, connected areas, unlinked areas.
#include "tosser/areamgr/areamgr_reply.h"

class AreaFileImage;
struct ConfigRecord;

struct ListReplies {
    NetmailDirectory& netmail;
    const ReplyAddressing& to;
    const ConfigRecord& config;
    const AreaFileImage& areas;
    const NodeRecord& node;
    unsigned connections;  // the node's connection count of the area pass
};

inline constexpr size_t kHelpFileLimit = 45056;

// One area line of a listing; a tag of more than 24 characters with a comment takes two lines, the comment indented.
struct ListingLine {
    std::string text;
    unsigned lines;
};
ListingLine listingLine(std::string_view prefix, std::string_view tag, std::string_view comment, size_t indent);

// areamgr.hlp with its line ends made CR; nothing when the file is missing.
void sendHelpReply(const ListReplies& list);
void sendAreaListReply(const ListReplies& list);
void sendQueryReply(const ListReplies& list);
void sendUnlinkedReply(const ListReplies& list);

// The help file's text with LF made CR (an LF behind CR or 0x8D dropped).
std::string helpText(std::string_view raw);
