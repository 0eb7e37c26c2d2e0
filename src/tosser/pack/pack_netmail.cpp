/*
 * Sends waiting netmail in two passes over the message files. The first reads the directory and
 * keeps a small record per message, which the routing rules then fill with a target; the second
 * gathers the messages of one target, reads them again and writes them into packets. Each target
 * is a step of its own: its packets get their closed names, a journal naming packets and messages
 * is committed, and only after that are the packets bundled. Both passes read into the run's one
 * message buffer, so what routing needs is copied out of it.
 */
#include "tosser/pack/pack_netmail.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/address/aka_lookup.h"
#include "common/message/kludge_addressing.h"
#include "common/message/kludge_lines.h"
#include "common/message/message_record.h"
#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "config/config_options.h"
#include "config/records/pack_rules_file.h"
#include "config/run_context.h"
#include "msgbase/msg/msg_files.h"
#include "msgbase/msg/msg_flags.h"
#include "msgbase/msg/netmail_dir.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "tosser/nodes/node_table.h"
#include "tosser/pack/pack_commit.h"
#include "tosser/pack/pack_rules.h"
#include "tosser/run/command_output.h"
#include "tosser/run/command_run.h"
#include "tosser/toss/personal_mail.h"
#include "transport/links/link_table.h"
#include "transport/packets/outbound_packets.h"
#include "transport/packets/packet_writer.h"

namespace {

// Messages beyond this count stay in the directory untouched, where a later run can pick them up.
constexpr size_t kMaxCandidates = 1024;
// Applied to the copy that goes into the packet; the journal works from the unmasked attributes.
constexpr uint16_t kPackedAttributes = 0x7411;

// The rules of tolvo.pck in file order; none when it is missing.
std::vector<std::string> readPackRules(const RunContext& run) {
    const std::string path = run.systemDir + std::string(kPackRulesFileName);
    std::vector<std::string> rules;
    if (fileSize(path) < 0) return rules;
    PackRulesFile file{};
    File in = File::opened(path, kOpenRead);
    // A file that exists but cannot be read in full ends the program, so mail is not routed by
    // half a rule set.
    if (!in || !in.readFully(&file, sizeof file)) fatalExit(kExitFileError, "Can't read tolvo.pck");
    for (const PackRuleEntry& entry : file.rules) {
        if (entry.text[0] == '\0') break;
        // The length is bounded because a text that fills its field has no terminating zero.
        rules.emplace_back(entry.text, strnlen(entry.text, sizeof entry.text));
    }
    return rules;
}

bool isOwnAddress(const RunContext& run, const FtnAddress& a) { return findAka(run.config.akaList, a) >= 0; }

bool isOwnPoint(const RunContext& run, const FtnAddress& a) {
    // With 2:280/100 among the own addresses, 2:280/100.5 is an own point and 2:280/100 itself is
    // not.
    return a.point != 0 && isOwnAddress(run, FtnAddress{a.zone, a.net, a.node, 0});
}

struct Candidates {
    std::vector<PackCandidate> list;
    std::vector<MsgEntry> entries;  // same order
};

Candidates selectCandidates(CommandRun& command) {
    RunContext& run = command.run;
    MessageRecord& m = *run.message;
    Candidates out;
    for (const MsgEntry& entry : listMsgFiles(run.directory(run.config.netmailPath), kMsgExtension).entries) {
        if (out.list.size() >= kMaxCandidates) break;
        if (readMsg(command.netmail, entry) != 0) continue;
        if (!(m.attribute & (kAttrLocal | kAttrInTransit)) || (m.attribute & kAttrFileAttached)) continue;
        if (isOwnAddress(run, m.destination)) continue;
        // routeTo starts with zone 0, which means unrouted. The flag bits are taken now because
        // the next read overwrites the text.
        out.list.push_back({entry.number, m.destination, {}, m.attribute, flagsKludgeBits(m.text)});
        out.entries.push_back(entry);
    }
    return out;
}

// A command-line rule replaces both other sources. Otherwise the node table goes first and the
// file rules get what it left over.
void routeCandidates(CommandRun& command, std::vector<PackCandidate>& candidates, const std::string& commandRule,
                     uint32_t switches) {
    if (!commandRule.empty()) {
        applyPackRule(commandRule, switches, candidates);
        return;
    }
    const std::vector<std::string> rules = readPackRules(command.run);
    // The table is walked from its end, so a later node wins: if 2:280/1 and 2:280/1.3 both take
    // netmail, mail for 2:280/1.3 goes to whichever stands later.
    for (auto it = command.nodes.entries.rbegin(); it != command.nodes.entries.rend(); ++it)
        if (it->record.options & kNodePackNetmail) applyPackViaNode(it->record.node, switches, candidates);
    // These rules start without switches; only those written in the rule's own text count.
    for (const std::string& rule : rules) applyPackRule(rule, 0, candidates);
}

// The personal copy of a netmail written here for the SysOp or a user.
bool wantsPersonalCopy(const RunContext& run, const MessageRecord& m) {
    const ConfigRecord& cfg = run.config;
    if (!(cfg.mbOptions & kMbIncludeSentMail) || !(cfg.mailOptions & kMailIncludeNetmail)) return false;
    if (run.directory(cfg.persMailPath).empty()) return false;
    // The sender's name is put into the recipient field, so the personal-mail test answers for the
    // writer of the message.
    MessageRecord probe(kMinMessageSizeKb);
    probe.toName = m.fromName;
    probe.subject = m.subject;
    return isPersonalMessage(cfg, probe);
}

// What one route target's packets carry and what is marked once they are committed.
struct TargetStep {
    PackJournal journal;
    int result = 0;
};

void packOne(CommandRun& command, PacketOutput& out, LinkEntry& link, const PackCandidate& c, const MsgEntry& entry,
             TargetStep& step) {
    RunContext& run = command.run;
    MessageRecord& m = *run.message;
    // The route was chosen from the attributes and destination seen at selection. If the file has
    // gone or either value has changed since, the message is left out of this step and its file is
    // not touched.
    const auto identity = fileIdentity(entry.path);
    if (!identity || readMsg(command.netmail, entry) != 0 || m.attribute != c.attributes ||
        !(m.destination == c.destination))
        return;
    // Mail for an own point goes to that point directly or not at all: with 2:280/100 as own
    // address, a message to 2:280/100.5 routed via 2:280/1 is passed over.
    if (isOwnPoint(run, c.destination) && !(c.routeTo == c.destination)) return;
    m.attribute &= kPackedAttributes;
    std::string line = "Message #" + std::to_string(c.number) + " : " + formatAddress(m.origin) + " -> " +
                       formatAddress(m.destination);
    if (!(c.routeTo == c.destination)) line += " via " + formatAddress(c.routeTo);
    logMessage(line, LOG_PACK);
    // The log line is built before this, so it shows the addresses as they stood before the
    // conversion.
    if (link.node->capability == kNodeStoneAge && c.routeTo == c.destination) pointsToFakenet(m, run.config.akaList);
    const int originAka = findAka(run.config.akaList, m.origin);
    // The Via line names the own address the message was written from; mail from elsewhere gets
    // the link's own address.
    addVia(m.text, run.config.akaList, originAka >= 0 ? originAka : link.akaIndex, ViaPlace::atEnd, "Pack");
    if (writeNetmailPacket(out, m, link) != 0) {
        // Returning before the journal entry is what keeps the message waiting; the other messages
        // of the target are still tried.
        step.result = 6;
        return;
    }
    if (wantsPersonalCopy(run, m)) writePersonalCopy(command.netmail, m, "AREA: Netmail  SOURCE: Local\r");
    run.state.counters.netmail.add();
    // Read from the candidate, since the attributes in m have been masked for the packet.
    const bool kill = (c.attributes & kAttrKillSent) != 0;
    step.journal.messages.push_back({entry.path, *identity, kill ? SentAction::remove : SentAction::markSent,
                                     static_cast<uint16_t>(c.attributes | kAttrSent)});
}

}  // namespace

int packNetmail(CommandRun& command, const std::string& commandRule, uint32_t switches) {
    RunContext& run = command.run;
    std::fputs("Packing messages...\n\n", stdout);
    Candidates candidates = selectCandidates(command);
    routeCandidates(command, candidates.list, commandRule, switches);

    LinkTable links;
    std::vector<std::string> closed;
    // Takes over a finished packet by renaming it to its closed name and noting that name for the
    // journal. Bundling is held back until the commit; a failed rename is reported as 1.
    const auto closeName = [&closed](LinkEntry&, const std::string& path) {
        std::string target =
            path.substr(0, path.size() - kPackWorkingExtension.size()) + std::string(kPackClosedExtension);
        if (!renameNoReplace(path, target)) return 1;
        closed.push_back(std::move(target));
        return 0;
    };
    PacketOutput out = commandPacketOutput(command, links, closeName, kPackWorkingExtension);
    const PacketHandOver bundle = bundlerHandOver(*command.outbound);

    int result = 0;
    int warnings = 0;
    std::vector<PackCandidate>& list = candidates.list;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].routeTo.zone == 0) continue;
        // A copy is needed: the inner loop resets list[i].routeTo, and the comparison with the
        // target has to go on working.
        const FtnAddress target = list[i].routeTo;
        links.clear();
        LinkEntry made;
        NodeEntry* node = findNode(command.nodes, target);
        warnings += initLink(made, kMatchAka, target, run.config.akaList, node ? &node->record : nullptr,
                             command.nodes.defaultEntry.record);
        static_cast<void>(links.add(std::move(made)));  // the one link of an emptied table
        LinkEntry& link = links[0];
        TargetStep step;
        closed.clear();
        // With targets A, B, A the first turn packs entries 0 and 2, the second packs entry 1, and
        // the third finds its zone cleared and moves on.
        for (size_t j = i; j < list.size(); ++j) {
            if (!(list[j].routeTo == target)) continue;
            packOne(command, out, link, list[j], candidates.entries[j], step);
            list[j].routeTo = {};
        }
        if (step.result != 0) result = step.result;
        if (finishLinkPacket(out, link) != 0) {
            // Nothing of this target is committed: its messages wait for the next run.
            // Under working names: one that stays is removed as uncommitted by the next run.
            for (const std::string& path : closed) static_cast<void>(deleteFile(path));
            discardUncommittedTempMsgs(command.netmail);
            result = 6;
            continue;
        }
        // Copied rather than moved, because the names are needed again for bundling after the
        // commit.
        step.journal.packets = closed;
        const PackStepCommit committed = commitPackStep(command.netmail, step.journal);
        if (committed == PackStepCommit::notCommitted) {
            run.state.counters.netmail.rollBack();
            discardUncommittedTempMsgs(command.netmail);
            result = 6;
            continue;
        }
        // What keeps its temporary name is listed for the next commit to try again.
        static_cast<void>(finishTempMsgs(command.netmail));
        run.state.counters.netmail.commit();
        if (committed == PackStepCommit::leftToNextRun) {
            // Its journal names what the next run renames and bundles; another step would write over it.
            result = 6;
            break;
        }
        // Bundling comes last, so a packet is not handed on while its messages could still be
        // packed again.
        for (const std::string& path : closed) bundle(link, committedPacketName(path));
    }
    if (warnings != 0) std::fputs("\n", stdout);
    std::fflush(stdout);
    return result;
}
