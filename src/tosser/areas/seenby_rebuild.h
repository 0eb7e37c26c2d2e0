#pragma once
// SEEN-BY and PATH of an echomail message as it leaves for the links of its area.
#include <vector>

#include "common/message/seen_by_path.h"

struct MessageRecord;
struct ControlLines;
struct ConfigRecord;
struct AreaEntry;
struct LinkEntry;
class LinkTable;
class ExportBits;

// The run's work lists, taken once.
struct SeenByWork {
    NetNodeList seenBy{kSeenByListSize};
    NetNodeList tiny{kSecondSeenByListSize};
    NetNodeList path{kPathListSize};
    std::vector<NetNode> received;  // the SEEN-BY as it arrived, sorted
};

// Replaces the message's SEEN-BY and PATH lines by seenBy, tinySeenBy, path and ownPath.
// exportBits is the message's copy of the area's bits: with "Use SeenBy" links already in
// the SEEN-BY are taken out of it. With singleLink (rescans) only that link is added.
void buildSeenByPath(MessageRecord& message, ExportBits& exportBits, const AreaEntry& area, const LinkEntry* singleLink,
                     const LinkTable& links, const ConfigRecord& config, SeenByWork& work);
// The same with the control lines of the message's text already found; they follow the lines taken out.
void buildSeenByPath(MessageRecord& message, ExportBits& exportBits, const AreaEntry& area, const LinkEntry* singleLink,
                     const LinkTable& links, const ConfigRecord& config, SeenByWork& work, ControlLines& lines);
