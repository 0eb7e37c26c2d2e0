/*
 * Walks a single listing of the netmail directory and judges each message by its header and the
 * start of its text. A message is killed, moved away, reported as a waiting bundle, queued as a
 * request or left alone. Requests are answered only after that walk, each read again in full into
 * the run's one message record. An answer is committed or dropped before the next request starts,
 * and an unfinished commit stops the answering.
 */
#include "msgbase/msg/netmail_scan.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/address/aka_lookup.h"
#include "common/message/kludge_lines.h"
#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "common/text/field_text.h"
#include "common/text/number_scan.h"
#include "common/text/printable_text.h"
#include "common/text/text_compare.h"
#include "common/text/wildcard.h"
#include "config/config_options.h"
#include "config/run_context.h"
#include "msgbase/msg/msg_header.h"
#include "msgbase/msg/netmail_dir.h"
#include "msgbase/msg/request_journal.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"

namespace {

// A read that fills all 255 bytes may have stopped inside a longer text, so only a shorter one
// shows that the whole text was seen.
constexpr size_t kPeekTextBytes = 255;
// Applies to AreaMgr and PING requests separately; those beyond it stay in the directory
// unchanged.
constexpr size_t kMaxRequests = 256;
// In transit, Local, Return receipt request, Is return receipt, Audit request: never empty junk.
constexpr uint16_t kKeepEmptyMask = 0x7120;

// The header and the start of the text, all the pass looks at.
struct MsgPeek {
    MsgHeader header{};
    std::string text;      // up to its NUL
    size_t bytesRead = 0;  // of the text, at most kPeekTextBytes
};

// False when the file cannot be opened or is shorter than a header; one that ends right after its
// header succeeds with an empty text.
bool peekMsg(const std::string& path, MsgPeek& peek) {
    File file;
    if (!file.open(path, kOpenRead | kOpenRegularOnly) || !file.readFully(&peek.header, sizeof peek.header))
        return false;
    char buffer[kPeekTextBytes];
    const ssize_t got = file.read(buffer, sizeof buffer);
    peek.bytesRead = got > 0 ? static_cast<size_t>(got) : 0;
    // The buffer holds no NUL of its own when the read fills it, so the search is bounded by
    // bytesRead, which also counts bytes after a NUL.
    peek.text.assign(buffer, strnlen(buffer, peek.bytesRead));
    return true;
}

// Counts only a deletion that succeeded. Callers test it last in their conditions, so a message
// that cannot be deleted goes on to the later checks.
bool removeCounted(RunContext& run, const std::string& path) {
    if (!deleteMsgFile(path)) return false;
    ++run.state.counters.netmailDirChanged;
    return true;
}

// The node an ARCmail attach waits for: the INTL destination (with the TOPT point), when the
// INTL line holds both full addresses and they agree with the header's nets.
std::optional<FtnAddress> waitingBundleNode(const MsgPeek& peek) {
    auto intl = kludgeValue(peek.text, "\x01INTL ");
    if (!intl) return std::nullopt;
    auto destination = parseAddressPrefix(*intl, PointRule::optional);
    // With "2:5020/100 2:5020/200" the destination takes 10 characters, position 10 must be the
    // space, and the origin is parsed from position 11.
    if (!destination || destination->length >= intl->size() || (*intl)[destination->length] != ' ') return std::nullopt;
    auto origin = parseAddressPrefix(intl->substr(destination->length + 1), PointRule::optional);
    if (!origin || origin->address.net != peek.header.origNet || destination->address.net != peek.header.destNet)
        return std::nullopt;
    FtnAddress node = destination->address;
    // The point comes from TOPT alone: one inside the INTL address is dropped, and without a
    // readable TOPT it stays 0.
    node.point = 0;
    if (auto topt = kludgeValue(peek.text, "\x01TOPT")) {
        size_t pos = 0;
        if (auto point = scanU16(*topt, pos)) node.point = *point;
    }
    return node;
}

// The replies written for a request, committed with the request marked received (kept) or deleted.
bool commitAnswer(NetmailDirectory& netmail, const MsgEntry& request, const FileIdentity& identity, uint16_t received,
                  bool keep) {
    // True means the answer is committed, though some renames or the change to the request may
    // still wait in the journal.
    const MsgFileMark mark{request.path, identity, keep ? SentAction::markSent : SentAction::remove, received};
    if (!commitRequestAnswer(netmail, mark)) return false;
    if (!keep) ++netmail.run.state.counters.netmailDirChanged;
    return true;
}

// An answer whose commit could not be finished keeps its journal for the next run; a new one would replace it.
bool answerLeftToNextRun(const NetmailDirectory& netmail) {
    if (!requestAnswerPending(netmail)) return false;
    logMessage("An earlier answer is not finished: the other requests wait for the next run", LOG_ALWAYS);
    return true;
}

void deleteTempFiles(const std::string& dir) {
    if (dir.empty()) return;
    deleteMatching(dir, [](std::string_view name) { return matchFileMask("*.tlv", name); });
}

}  // namespace

bool msgTextIsEmpty(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = findLineEnd(text, start);
        if (end == std::string_view::npos) end = text.size();
        // A line holding just a space counts as text. The last line is tested even without a line
        // end, and CR LF merely yields an extra empty line.
        if (end > start && text[start] != '\x01') return false;
        start = end + 1;
    }
    return true;
}

void scanNetmailDirectory(NetmailDirectory& netmail, NetmailRequests requestMode, NetmailScanHooks& hooks) {
    RunContext& run = netmail.run;
    const ConfigRecord& cfg = run.config;
    MsgRunState& state = netmail.state;
    std::puts("Scanning netmail directory...");
    state.printedDuringScan = false;

    const std::string netmailDir = run.directory(cfg.netmailPath);
    state.tempNetmail.clear();
    state.tempPersonal.clear();
    // Has to come before the .tlv cleanup: replies named by the journal may still have their
    // temporary names and would be deleted with the leftovers.
    static_cast<void>(finishRequestJournal(netmail));
    deleteTempFiles(netmailDir);
    deleteTempFiles(run.directory(cfg.persMailPath));
    state.tempNetmail.clear();
    state.tempPersonal.clear();
    // Forgotten so that the next number comes from a fresh listing, not from what was there before
    // the cleanup.
    state.knownHighest.clear();
    hooks.clearBundles();

    const std::string sentDir = run.directory(cfg.sentNetmailPath);
    const std::string receivedDir = run.directory(cfg.rcvdNetmailPath);
    std::vector<MsgEntry> requests;
    std::vector<MsgEntry> pings;

    // Listed after the journal step, so replies finished there are seen under their final names;
    // messages written later in this pass are not in the list.
    MsgListing listing = listMsgFiles(netmailDir, kMsgExtension);
    for (const std::string& name : listing.tooHigh)
        logPrintf(LOG_ALWAYS, "Skipping %s: message numbers end at 65535", printableText(name).c_str());
    for (const MsgEntry& entry : listing.notPlain)
        logPrintf(LOG_ALWAYS, "Skipping %s: not a plain file", printableText(entry.name).c_str());

    for (MsgEntry& entry : listing.entries) {
        MsgPeek peek;
        if (!peekMsg(entry.path, peek)) continue;
        const uint16_t a = peek.header.attribute;
        const bool shortEmpty = peek.bytesRead < kPeekTextBytes && msgTextIsEmpty(peek.text);
        const std::string from(fieldText(peek.header.fromUserName));
        const std::string to(fieldText(peek.header.toUserName));

        // Any bit of the mask saves the message: attribute 0x0100 (Local) & 0x7120 is not zero, so
        // an empty local message stays.
        if ((cfg.mailOptions & kMailKillEmptyNetmail) && !(a & kKeepEmptyMask) && shortEmpty &&
            removeCounted(run, entry.path)) {
            logPrintf(LOG_SENTRCVD, "Killing empty netmail message #%u, from: %s to: %s", entry.number,
                      printableText(from).c_str(), printableText(to).c_str());
            state.printedDuringScan = true;
            continue;
        }
        if ((a & kAttrSent) && !sentDir.empty()) {
            moveMsgTo(netmail, entry.path, sentDir);
            continue;
        }
        // Ends here even when no directory is set and nothing moves, which keeps a request already
        // marked received from being answered again.
        if (a & kAttrReceived) {
            moveMsgTo(netmail, entry.path, receivedDir);
            continue;
        }
        const bool attach = (a & kAttrFileAttached) != 0;
        // The sender must be spelled exactly "ARCmail" here, while the bundle check below ignores
        // case. A negative size means the attached file was not found.
        if ((cfg.mailOptions & kMailKillBadArcmail) && attach && from == "ARCmail" &&
            fileSize(std::string(fieldText(peek.header.subject))) < 0 && shortEmpty && removeCounted(run, entry.path)) {
            logPrintf(LOG_SENTRCVD, "Attached file not found, killing ARCmail message #%u", entry.number);
            state.printedDuringScan = true;
            continue;
        }
        if (compareNoCase(from, "ARCmail") == 0 && attach) {
            if (auto node = waitingBundleNode(peek)) {
                const int64_t size = fileSize(std::string(fieldText(peek.header.subject)));
                // A missing or empty file adds nothing, but the attach is still done with. One
                // without a usable INTL line goes on to the request checks.
                if (size > 0) hooks.addWaitingBundle(*node, size);
                continue;
            }
        }
        // Tested this late so that killing, moving and bundle counting also happen when requests
        // are skipped.
        if (requestMode == NetmailRequests::skip) continue;
        if (hooks.isAreaMgrName(to)) {
            if (requests.size() < kMaxRequests) requests.push_back(std::move(entry));
        } else if (pingEnabled(cfg) && hooks.isPingName(to)) {
            if (pings.size() < kMaxRequests) pings.push_back(std::move(entry));
        }
    }
    if (state.printedDuringScan) std::putchar('\n');

    const std::span<const AkaEntry> akas(cfg.akaList);
    MessageRecord& record = *run.message;
    for (const MsgEntry& entry : requests) {
        if (answerLeftToNextRun(netmail)) break;
        // Refills the record that the reference above names. A request not addressed to one of our
        // own addresses stays as it is.
        if (readMsg(netmail, entry) != 0 || findAka(akas, record.destination) < 0) continue;
        // This, the keep choice and the file identity are fixed before the handler runs, because
        // it works with the same shared record.
        const uint16_t received = record.attribute | kAttrReceived;
        const bool keep =
            (cfg.mgrOptions & kMgrKeepRequests) || findLineNoCase(record.text, "%NOTE") != std::string::npos;
        const auto identity = fileIdentity(entry.path);
        bool committed = false;
        if (identity && hooks.processAreaMgr(netmail, entry) == 0) {
            committed = commitAnswer(netmail, entry, *identity, received, keep);
        } else {
            // No mark is written on this path, so the request itself is not changed here. Staged
            // files are dropped, but messages already written still get their final names.
            discardStagedFiles(netmail);
            static_cast<void>(finishTempMsgs(netmail));  // what keeps its temporary name is retried by the commit
        }
        // Told for failures too, including a request whose file identity could not be read and
        // whose handler was therefore not called.
        hooks.areaMgrAnswered(committed ? AnswerCommit::committed : AnswerCommit::discarded);
        std::putchar('\n');
    }
    if (pingEnabled(cfg)) {
        for (const MsgEntry& entry : pings) {
            if (answerLeftToNextRun(netmail)) break;
            if (readMsg(netmail, entry) != 0) continue;
            // The index of the matching own address is also handed to the PING handler.
            const int aka = findAka(akas, record.destination);
            if (aka < 0) continue;
            const uint16_t received = record.attribute | kAttrReceived;
            const bool keep = keepPingRequests(cfg);
            const auto identity = fileIdentity(entry.path);
            if (identity && hooks.processPing(netmail, entry, aka) == 0) {
                if (commitAnswer(netmail, entry, *identity, received, keep) && !keep)
                    logPrintf(LOG_ALWAYS, "Delete PING request message: %s", printableText(entry.path).c_str());
            } else {
                static_cast<void>(finishTempMsgs(netmail));  // as above
            }
            std::putchar('\n');
        }
    }
    // Reached even when an unfinished answer ended the loops early, and only after all waiting
    // bundles have been reported.
    hooks.purgeOutbound(netmail);
}
