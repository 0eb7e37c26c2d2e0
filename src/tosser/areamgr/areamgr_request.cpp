/*
 * Answers one AreaMgr request: the sender and the password in the subject are checked, the
 * commands are read, and the export lists and node record are changed in memory, with area file,
 * replies and rescans staged as one answer. Requests move through a shared RequestList:
 * applyToAreas sets the result of those whose tag matches an area, chooseUplinks then works on the
 * list, and resultText turns the final types into report text. Between the two public functions
 * mgr.answer holds the managed node, its earlier record and the rescan packets, so
 * endAreaMgrAnswer has to follow once the answer is committed or discarded.
 */
#include "tosser/areamgr/areamgr_request.h"

#include <algorithm>
#include <cstring>

#include "common/message/kludge_lines.h"
#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/text/ascii_case.h"
#include "common/text/printable_text.h"
#include "common/text/string_printf.h"
#include "common/text/text_compare.h"
#include "config/archiver_commands.h"
#include "config/config_options.h"
#include "msgbase/msg/netmail_dir.h"
#include "msgbase/msg/request_journal.h"
#include "tosser/area_requests/area_file_image.h"
#include "tosser/areamgr/answer_staging.h"
#include "tosser/areamgr/areamgr_lists.h"
#include "tosser/areamgr/areamgr_reply.h"
#include "tosser/areamgr/areamgr_rescans.h"
#include "tosser/areamgr/uplink_list.h"
#include "tosser/run/command_run.h"
#include "tosser/uplinks/bcl_create.h"
#include "tosser/uplinks/uplink_forward.h"

namespace {

constexpr size_t kReplyIdChars = 320;
constexpr std::string_view kHelpLine = "\rUse %HELP in a message to Tolvo for more information.\r\r";
constexpr std::string_view kErrorSubject = "AreaMgr error report";
// Equals "- " plus kResultTagChars plus one space (2 + 40 + 1), so the longest tag shown still
// ends exactly at the column.
constexpr size_t kResultColumn = 43;
constexpr size_t kResultTagChars = 40;
constexpr std::string_view kAreasNotWritten = "AreaMgr: Can't write file tolvo.ar, the request waits for the next run";

// The parts of the request the answer needs; the run's message is read again by rescans.
struct Request {
    std::string fromName, subject, text, replyId;
    FtnAddress origin, destination;
};

Request copyRequest(const MessageRecord& m) {
    Request r{std::string(m.fromName.view()), std::string(m.subject.view()), m.text, {}, m.origin, m.destination};
    // A message without a MSGID kludge leaves replyId empty; a longer id is cut to kReplyIdChars.
    if (auto id = kludgeValue(m.text, "\x01MSGID: ")) r.replyId = std::string(id->substr(0, kReplyIdChars));
    return r;
}

std::string upperCased(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = toUpperAscii(c);
    return out;
}

std::string_view firstWord(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // find gives npos when no blank follows, and min turns that into the whole rest. A subject of
    // blanks only gives an empty word.
    return text.substr(0, std::min(text.find(' '), text.size()));
}

void refuse(CommandRun& command, ReplyAddressing& to, const std::string& text) {
    writeAreaMgrReply(command.netmail, to, kErrorSubject, text);
}

// A request refused for its sender or password: answered while the pass has answers left.
void refuseSender(CommandRun& command, AreaMgrRun& mgr, ReplyAddressing& to, const std::string& text) {
    // refuse() counts the refusal even when it returns false, so it must run exactly once per
    // refused request. After 16 replies in the pass the refusal is only logged.
    if (mgr.refused.refuse(to.targetAddress))
        refuse(command, to, text);
    else
        logAreaMgr("AreaMgr: no reply to " + formatAddress(to.targetAddress) + ", too many refused requests");
}

// Groups are bit masks: one shared bit is enough. An area mask of 0b0110 and a node mask of 0b0100
// match, while a zero mask matches nothing.
bool inNodeGroups(const AreaRecord& area, const NodeRecord& node) { return (area.groupMask & node.groupMask) != 0; }

std::string resultText(const AreaRequest& e, const NodeRecord& node) {
    switch (e.type) {
        // A disconnect still in this state matched no area of the list. It reads the same as
        // notAvailable, so the node cannot tell a missing area from one outside its groups.
        case RequestResult::disconnect:
        case RequestResult::notAvailable: return " not found";
        case RequestResult::added: return " added";
        case RequestResult::alreadyActive: return " already active";
        case RequestResult::removed: return " removed";
        case RequestResult::notActive: return " not active";
        case RequestResult::notAllowed: return " not allowed";
        case RequestResult::rescan: return " rescan requested";
        case RequestResult::rescanNotAllowed: return " rescan not allowed";
        case RequestResult::areaLimit: return " not created (area limit)";
        // A connect that neither the area pass nor the uplink choice settled is worded below, from
        // the uplink chosen for it.
        case RequestResult::connect: break;
    }
    // Both are needed for "requested": the node may have requests forwarded, and an uplink was
    // found for the tag.
    if ((node.options & kNodeForwardRequests) && e.uplink != kNoUplink) return " requested";
    return " not available from uplink";
}

// Pads with dots so that results line up: the tag TEST gives "- TEST " (7 characters), then 36
// dots up to column 43, then the result text.
std::string resultLine(const AreaRequest& e, const NodeRecord& node) {
    std::string line = "- " + e.tag.substr(0, kResultTagChars) + " ";
    if (line.size() < kResultColumn) line.append(kResultColumn - line.size(), '.');
    line.resize(kResultColumn);
    return line + resultText(e, node);
}

// The area pass: every area of the list changed or judged, in group order.
unsigned applyToAreas(AreaFileImage& areas, RequestList& list, const NodeRecord& node) {
    const FtnAddress& me = node.node;
    // The index i still refers to the area's place in the file image, so areas.exports(i) belongs
    // to the same area whatever the visiting order.
    for (size_t i : areasInGroupOrder(areas)) {
        AreaRecord& area = areas.area(i);
        const std::string tag = upperCased(area.areaName.view());
        auto found = std::find_if(list.entries().begin(), list.entries().end(),
                                  [&](const AreaRequest& e) { return upperCased(e.tag) == tag; });
        // Rescans are left for the second loop, which judges them against the export lists as they
        // stand after this one.
        if (found == list.entries().end() || found->type == RequestResult::rescan) continue;
        AreaRequest& e = *found;
        // Only active, non-local areas open to AreaMgr may be changed. Without the AreaFix option
        // the answer is "not allowed"; an inactive or local area with that option reads "not
        // found".
        if (!(area.options & kAreaActive) || (area.options & kAreaLocal) || !(area.options & kAreaAreaFix)) {
            e.type = (area.options & kAreaAreaFix) ? RequestResult::notAvailable : RequestResult::notAllowed;
            continue;
        }
        std::span<ExportEntry> exports = areas.exports(i);
        const int at = exportIndexOf(exports, me);
        if (e.type == RequestResult::disconnect) {
            if (at < 0) {
                // A node outside the area's groups gets "not found" instead of "not active", which
                // would confirm that the area exists.
                e.type = inNodeGroups(area, node) ? RequestResult::notActive : RequestResult::notAvailable;
            } else if (exports[static_cast<size_t>(at)].flags & (kExportReadOnly | kExportWriteOnly)) {
                // An export marked read-only or write-only stays in place: the node cannot remove
                // it by request.
                e.type = RequestResult::notAllowed;
            } else {
                // Closes the gap so the used entries stay contiguous: removing index 1 from A B C
                // D gives A C D D, and the clearing below empties the duplicate last slot.
                std::copy(exports.begin() + at + 1, exports.end(), exports.begin() + at);
                exports.back() = ExportEntry{};
                // Tells the image that its contents differ from what was loaded; it goes with each
                // edit of an export list in this function.
                areas.markChanged();
                e.type = RequestResult::removed;
            }
            continue;
        }
        const size_t used = usedExports(exports).size();
        if (at >= 0 || used == exports.size()) {
            e.type = RequestResult::alreadyActive;
        } else if (inNodeGroups(area, node)) {
            // The insertion point keeps the export list sorted by address. Entries equal to me
            // cannot occur here, because exportIndexOf found none.
            size_t place = 0;
            while (place < used && compareAddress(exports[place].address, me) < 0) ++place;
            // Copies from the back because source and target overlap. With 3 used entries and
            // place 1, entries 1 and 2 move to 2 and 3; the branch above guarantees that a free
            // slot exists.
            std::copy_backward(exports.begin() + place, exports.begin() + used, exports.begin() + used + 1);
            exports[place] = ExportEntry{me, 0};
            areas.markChanged();
            e.type = RequestResult::added;
        } else {
            e.type = RequestResult::notAvailable;
        }
    }
    // A separate pass after the changes, so the count includes areas just added and leaves out
    // those just removed.
    unsigned connections = 0;
    for (size_t i = 0; i < areas.count(); ++i) {
        const AreaRecord& area = areas.area(i);
        const int at = exportIndexOf(areas.exports(i), me);
        // A rescan of an area the node does not receive is not judged here and keeps its type.
        if (!(area.options & kAreaActive) || (area.options & kAreaLocal) || at < 0) continue;
        ++connections;
        const std::string tag = upperCased(area.areaName.view());
        // A rescan is turned down when the node may not rescan, the area forbids it, or the node's
        // export is write-only; one of these is enough.
        for (AreaRequest& e : list.entries())
            if (e.type == RequestResult::rescan && upperCased(e.tag) == tag &&
                (!(node.options & kNodeAllowRescan) || (area.options & kAreaNoRescan) ||
                 (areas.exports(i)[static_cast<size_t>(at)].flags & kExportWriteOnly)))
                e.type = RequestResult::rescanNotAllowed;
    }
    return connections;
}

// Gives the name shown in the report: the configured command without its program's directory, or a
// fixed word when there is no compression or no command.
std::string compressionName(const ConfigRecord& cfg, uint8_t archiver) {
    if (archiver == kNoCompression) return "None";
    const std::string_view command = compressionCommand(cfg, archiver);
    if (command.empty()) return "UNKNOWN";
    const size_t programEnd = std::min(command.find(' '), command.size());
    // The search stops at the end of the program name, so a slash in the arguments is not taken
    // for a directory: "/usr/bin/zip -9 a/b" gives "zip -9 a/b".
    const size_t slash = command.substr(0, programEnd).find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? command : command.substr(slash + 1));
}

std::string availableCompressions(const ConfigRecord& cfg) {
    static constexpr std::pair<int, std::string_view> kSlots[] = {
        {kSlotArc, " ARC"}, {kSlotZip, " ZIP"}, {kSlotLzh, " LZH"}, {kSlotPak, " PAK"}, {kSlotZoo, " ZOO"},
        {kSlotArj, " ARJ"}, {kSlotSqz, " SQZ"}, {kSlotUc2, " UC2"}, {kSlotRar, " RAR"}, {kSlotJar, " JAR"},
    };
    // NONE needs no command and is therefore offered in every case; a slot's name follows only if
    // its archiver command is filled in.
    std::string text = "\r- available : NONE";
    for (const auto& [slot, name] : kSlots)
        if (cfg.arcCmd[slot][0] != '\0') text += name;
    return text;
}

// One settings line of the report: also logged.
void settingLine(std::string& report, const std::string& line) {
    // The return comes before the line, not after it, so the caller has to end the block with one
    // of its own. The log gets the line without it.
    report += "\r" + line;
    logAreaMgr(line);
}

// Changes the node record in memory only and appends the outcome to the report. The caller
// compares the record with its saved copy afterwards to decide whether it must be staged.
void applySettings(const ConfigRecord& cfg, NodeRecord& node, const RequestCommands& c, std::string& report) {
    switch (c.status) {
        // The three states share two option bits: active has kNodeActive set, pause has only
        // kNodeNoSysopMail, and passive has neither. The status text further down reads them back
        // in that order.
        case NodeStatusCommand::active:
            node.options |= kNodeActive;
            node.refTime = 0;
            break;
        case NodeStatusCommand::passive:
            node.options &= static_cast<uint16_t>(~(kNodeActive | kNodeNoSysopMail));
            break;
        case NodeStatusCommand::pause:
            node.options &= static_cast<uint16_t>(~kNodeActive);
            node.options |= kNodeNoSysopMail;
            break;
        case NodeStatusCommand::none: break;
    }
    if (c.notify) node.options = *c.notify ? (node.options | kNodeNotify) : (node.options & ~kNodeNotify);
    bool compressionChanged = false;
    if (c.compression && *c.compression != node.archiver) {
        const uint8_t wanted = *c.compression;
        const bool ownSlot = wanted != kNoCompression && wanted != 7;
        // An archiver with a slot of its own is accepted only if a command is configured for it.
        // Otherwise the old one stays and is reported without "(new setting)".
        if (!ownSlot || !compressionCommand(cfg, wanted).empty()) {
            node.archiver = wanted;
            compressionChanged = true;
        }
    }
    // The current status is listed even when the request did not change it; only the "(new
    // setting)" suffix depends on the command.
    if (cfg.mgrOptions & kMgrAllowActive) {
        const char* status = (node.options & kNodeActive)        ? "ACTIVE"
                             : (node.options & kNodeNoSysopMail) ? "PAUSE"
                                                                 : "PASSIVE";
        settingLine(report, stringPrintf("Node status : %s%s", status,
                                         c.status != NodeStatusCommand::none ? " (new setting)" : ""));
    }
    if (cfg.mgrOptions & kMgrAllowNotify)
        settingLine(report, stringPrintf("Notify      : %s%s", (node.options & kNodeNotify) ? "ON" : "OFF",
                                         c.notify ? " (new setting)" : ""));
    settingLine(report,
                "Compression : " + compressionName(cfg, node.archiver) + (compressionChanged ? " (new setting)" : ""));
    report += availableCompressions(cfg);
    if (c.password) {
        // Four characters are refused and five accepted; a refused password leaves the stored one
        // in force.
        if (c.password->size() < 5) {
            settingLine(report, "AreaMgr pwd : new password ignored (should be at least 5 characters long)");
        } else {
            node.areaMgrPwd.set(*c.password);
            settingLine(report, "AreaMgr pwd : new password accepted");
        }
    }
    if (c.packetPassword) {
        // An empty one would let anyone send packets as the node.
        if (c.packetPassword->empty()) {
            settingLine(report, "Packet pwd  : new password ignored");
        } else {
            node.packetPwd.set(*c.packetPassword);
            settingLine(report, "Packet pwd  : new password accepted");
        }
    }
    if (c.autoBclDays) {
        // The limit itself is still accepted. The check also comes before the narrowing to 16
        // bits, and a value of 0 is stored and reported as OFF.
        if (*c.autoBclDays > kMaxAutoBclDays) {
            settingLine(report, stringPrintf("Auto BCL    : new setting ignored (at most %u days)", kMaxAutoBclDays));
        } else {
            node.autoBclDays = static_cast<uint16_t>(*c.autoBclDays);
            settingLine(report, *c.autoBclDays ? stringPrintf("Auto BCL    : %u days", *c.autoBclDays)
                                               : std::string("Auto BCL    : OFF"));
        }
    }
    report += "\r";
}

// The tags %+ALL and %-ALL act on: open to AreaMgr, of the node's groups.
std::vector<std::string> allTagsFor(const AreaFileImage& areas, const NodeRecord& node) {
    std::vector<std::string> tags;
    for (size_t i = 0; i < areas.count(); ++i) {
        const AreaRecord& area = areas.area(i);
        // The same conditions under which applyToAreas can act, so the expanded tags are not
        // turned down there for the area's options or groups.
        if ((area.options & kAreaActive) && (area.options & kAreaAreaFix) && !(area.options & kAreaLocal) &&
            inNodeGroups(area, node))
            tags.push_back(upperCased(area.areaName.view()));
    }
    return tags;
}

}  // namespace

int processAreaMgrRequest(CommandRun& command, AreaMgrRun& mgr, const MessageRecord& message) {
    RunContext& run = command.run;
    const ConfigRecord& cfg = run.config;
    const Request request = copyRequest(message);
    const std::string requesterText = formatAddress(request.origin);
    NodeEntry* requesterEntry = findNode(command.nodes, request.origin);
    // Clears what an earlier request left. A refusal returns with managed still null, and
    // endAreaMgrAnswer then has no record to put back.
    mgr.answer = AnswerInFlight{};
    // Kept as a baseline: the counter is not reset per request, so only a rise above this value
    // means that one of this request's replies failed.
    const unsigned failedWrites = command.netmail.state.failedTempWrites;

    ReplyAddressing to;
    to.ownAddress = request.destination;
    to.targetAddress = request.origin;
    to.replyId = request.replyId;
    // Comes before the node lookup and the password check, so after three refusals even the right
    // password is no longer tried. No reply is written.
    if (mgr.refused.triesUsedUp(request.origin)) {
        logAreaMgr("AreaMgr: request from " + requesterText + " not processed, too many refused requests");
        return 0;
    }
    if (!requesterEntry) {
        logAreaMgr("Unauthorized AreaMgr request from node " + requesterText);
        refuseSender(command, mgr, to,
                     stringPrintf("%s is not authorized to make AreaMgr requests.\rPlease contact %s.\r\r",
                                  requesterText.c_str(), cfg.sysopName));
        return 0;
    }
    NodeRecord& requester = requesterEntry->record;
    to.target = &requester;
    const std::string_view password = firstWord(request.subject);
    // A node without a stored password is refused before the comparison, so an empty subject
    // cannot match an empty password. Letter case is ignored.
    if (requester.areaMgrPwd.size() == 0 || compareNoCase(password, requester.areaMgrPwd.view()) != 0) {
        logAreaMgr("Bad AreaMgr request from " + requesterText);
        // The word given is not sent back: it may be a near miss of the real password.
        refuseSender(command, mgr, to, "Your AreaMgr request contained a wrong password.\r" + std::string(kHelpLine));
        return 0;
    }

    AreaFileImage areas;
    // Nothing has been changed or staged at this point, so a failed load can simply leave the
    // request for a later run.
    if (!areas.load(run.systemDir, cfg.maxExports)) {
        logAreaMgr("AreaMgr: Can't open file tolvo.ar for input");
        return -1;
    }

    // Commands and tags are matched in capitals, so "%from" in the message is found as "%FROM".
    // Only ASCII letters are converted.
    const std::string text = upperCased(request.text);
    NodeEntry* managedEntry = requesterEntry;
    NodeRecord* managed = &requester;
    const size_t fromAt = findLine(text, "%FROM ");
    if (fromAt != std::string::npos) {
        // Skips the 6 characters of "%FROM " and then further blanks or tabs. When nothing
        // follows, the view becomes empty and is handed to the parser like that.
        std::string_view namedText = std::string_view(text).substr(fromAt + 6);
        namedText.remove_prefix(std::min(namedText.find_first_not_of(" \t"), namedText.size()));
        const std::optional<FtnAddress> parsed = parseAddress(namedText, PointRule::optional);
        if (!parsed) {
            logAreaMgr("Bad FROM node used");
            refuse(command, to, "Bad FROM node used");
            return 0;
        }
        // Uses refuse, not refuseSender: the password was right, so this does not count towards
        // the sender's refusals.
        if (!(requester.options & kNodeRemoteMaint)) {
            const std::string line = "Illegal attempt to perform remote maintenance by " + requesterText;
            logAreaMgr(line);
            refuse(command, to, line);
            return 0;
        }
        const FtnAddress named = *parsed;
        // The right to do remote maintenance is checked before this lookup, so a node without it
        // does not learn which nodes are listed.
        NodeEntry* namedEntry = findNodeExact(command.nodes, named);
        logAreaMgr("Accepted AreaMgr request from " + requesterText);
        if (!namedEntry) {
            const std::string line =
                "Invalid AreaMgr request: " + formatAddress(named) + " is not listed in Node Manager";
            logAreaMgr(line);
            refuse(command, to, line);
            return 0;
        }
        logAreaMgr("- doing remote maintenance for " + formatAddress(named));
        // From here the changes, the report and the listings concern the named node, and replies
        // are addressed to it. The requester remains only as maintainer.
        managedEntry = namedEntry;
        managed = &namedEntry->record;
        to.maintainer = &requester;
        to.target = managed;
        to.targetAddress = managed->node;
    } else {
        logAreaMgr("Accepted AreaMgr request from " + requesterText);
    }

    // The callbacks hold references to areas and managed. Both must outlive readRequest, and
    // managed must have its final value, or %+ALL would expand for the requester instead of the
    // named node.
    RequestSources sources{cfg.mgrOptions,
                           [&areas](std::string_view tag) -> std::optional<std::string> {
                               // Compares without regard to case but returns the name as spelled
                               // in the area file.
                               for (size_t i = 0; i < areas.count(); ++i)
                                   if (compareNoCase(areas.area(i).areaName.view(), tag) == 0)
                                       return std::string(areas.area(i).areaName.view());
                               return std::nullopt;
                           },
                           [&] { return allTagsFor(areas, *managed); }, mgr.unknownTags};
    RequestList list;
    RequestCommands commands;
    readRequest(request.subject, text, sources, list, commands);
    for (const std::string& bad : commands.badCommands) logAreaMgr("Bad command: \"" + printableText(bad) + "\"");
    for (const std::string& tag : commands.invalidTags)
        logAreaMgr("AreaMgr: invalid area tag ignored: \"" + tag + "\"");
    // The list of invalid tags can be shorter than their count: with 30 counted and 20 kept, the
    // log names 20 and reports 10 further ones.
    if (commands.invalidTagCount > commands.invalidTags.size())
        logAreaMgr(stringPrintf("AreaMgr: %zu further invalid area tags ignored",
                                commands.invalidTagCount - commands.invalidTags.size()));
    if (list.dropped() > 0)
        logAreaMgr(
            stringPrintf("AreaMgr: %zu area lines beyond %zu were not processed", list.dropped(), kMaxAreaRequests));
    if (mgr.unknownTags.overflowed())
        logAreaMgr(stringPrintf("AreaMgr: more than %zu unknown area tags in this run", kMaxUnknownTags));

    mgr.answer.managed = managedEntry;
    // The copy must be taken before applySettings: it is both the state to restore on a discard
    // and the reference for detecting a change.
    mgr.answer.before = *managed;
    const unsigned connections = applyToAreas(areas, list, *managed);
    // Runs after the area pass, when connects for existing areas have already received their
    // result.
    const size_t notCreated = chooseUplinks(command, list, *managed, areas);
    if (notCreated > 0)
        logAreaMgr(stringPrintf("AreaMgr: tolvo.ar holds %zu areas, the most it may: %zu requested areas not created",
                                kMaxAreas, notCreated));
    // Staged before the report is begun, so no confirmation is built for area changes that could
    // not be written.
    if (!areas.stage(static_cast<uint32_t>(run.state.startTime), command.netmail)) {
        logAreaMgr(kAreasNotWritten);
        return -1;
    }

    const std::string managedText = formatAddress(managed->node);
    PagedReply report(command.netmail, to, "Tolvo AreaMgr status report",
                      "Tolvo AreaMgr confirmation report for " + managedText + " (continued)");
    report.add(stringPrintf("Tolvo AreaMgr status report for %s on %s\r", managedText.c_str(),
                            formatAddress(request.destination).c_str()));
    if (to.maintainer) report.add("Remote maintenance performed by " + requesterText + "\r");
    if (!list.entries().empty()) {
        report.add("\rResult of requested mutations:\r");
        for (const AreaRequest& e : list.entries()) {
            // These lines use the node's options, so they are built before applySettings changes
            // the record.
            const std::string line = resultLine(e, *managed);
            logAreaMgr(line);
            report.addLines(line + "\r");
        }
    }
    if (list.dropped() > 0)
        report.add(stringPrintf("\r%zu further area lines were not processed (at most %zu a request).\r",
                                list.dropped(), kMaxAreaRequests));
    if (commands.invalidTagCount > 0)
        report.add(
            stringPrintf("\r%zu area line%s with an invalid tag ignored (1-50 characters, no blanks or control "
                         "characters).\r",
                         commands.invalidTagCount, commands.invalidTagCount == 1 ? "" : "s"));
    // Unknown tags beyond the run's limit stand in the list under this one placeholder, so its
    // presence calls for the explanation.
    if (list.contains(std::string(kUnknownAreaTag)))
        report.add(stringPrintf("\rMore than %zu unknown areas in this run: those listed as %s were not requested.\r",
                                kMaxUnknownTags, std::string(kUnknownAreaTag).c_str()));
    if (notCreated > 0)
        report.add(stringPrintf("\rNo more areas can be created here (at most %zu): %zu not created.\r", kMaxAreas,
                                notCreated));
    if (connections > 0)
        report.add(stringPrintf("\rYou are connected to %u area%s.\r", connections, connections == 1 ? "" : "s"));
    else
        report.add("\rYou are not connected to any areas.\r");
    // Writes straight into the text of the report, as the rescans do below; both must therefore
    // come before finish().
    applySettings(cfg, *managed, commands, report.text());
    report.add(kHelpLine);

    // Without a rescan command this counts as success. Otherwise the packets are staged with the
    // answer and false blocks the whole answer.
    const bool rescansStaged = !commands.rescanRequested || runRequestedRescans(command, *managed, list, commands,
                                                                                report.text(), mgr.answer.packets);
    report.finish();
    // A result of 0 needs no second staging. Otherwise the area file is staged again, so that the
    // answer carries the image as it is after forwarding.
    const bool areasStaged = forwardToUplinks(command, list, *managed, areas, mgr.made) == 0 ||
                             areas.stage(static_cast<uint32_t>(run.state.startTime), command.netmail);
    if (!areasStaged) logAreaMgr(kAreasNotWritten);

    // The listings come after the area and settings changes, so they show the node's new state.
    const ListReplies replies{command.netmail, to, cfg, areas, *managed, connections};
    if (commands.help) sendHelpReply(replies);
    if (commands.list) sendAreaListReply(replies);
    if (commands.list && (cfg.mgrOptions & kMgrUplinkAreasList)) sendUplinkListReply(replies);
    if (commands.query) sendQueryReply(replies);
    if (commands.unlinked) sendUnlinkedReply(replies);
    // One that could not be sent is logged and in the error state; the node asks again.
    if (commands.bcl) static_cast<void>(createBclFile(command, request.destination, managed->node, *managed));
    // The replies, the new settings and the rescans go together, or the request waits for the next run.
    const bool changed = std::memcmp(managed, &mgr.answer.before, sizeof *managed) != 0;
    // Read only after the last reply above, so a failed write in any of them is noticed.
    const bool repliesWritten = command.netmail.state.failedTempWrites == failedWrites;
    // The order matters: the node record is staged last, and only if it changed and everything
    // else succeeded. On failure both the temporary messages and the staged files are dropped; the
    // record in memory is put back by endAreaMgrAnswer.
    if (!repliesWritten || !areasStaged || !rescansStaged || (changed && !stageNodeRecord(command, *managedEntry))) {
        discardUncommittedTempMsgs(command.netmail);
        discardStagedFiles(command.netmail);
        return -1;
    }
    return 0;
}

void endAreaMgrAnswer(CommandRun& command, AreaMgrRun& mgr, AnswerCommit commit) {
    AnswerInFlight& answer = mgr.answer;
    if (commit == AnswerCommit::committed) {
        // Bundling waits for the commit because only then do the packets carry the names stored in
        // their path.
        bundleRescanPackets(command, answer.packets);
    } else if (answer.managed) {
        // The request is answered again by a later run, from the settings it found.
        answer.managed->record = answer.before;
    }
    // Drops the node pointer and the saved record, so a later call cannot restore outdated
    // settings over newer ones.
    answer = AnswerInFlight{};
}
