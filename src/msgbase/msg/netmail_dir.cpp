/*
 * Stores messages as numbered files, reads them back, and marks, renames or moves them. New files
 * get their number through placeNumbered, which remembers the highest number of each directory and
 * extension in MsgRunState to save listing the directory again. Temporary messages take two steps:
 * writeMsg lists them in tempNetmail or tempPersonal, and finishTempMsgs later gives them .msg
 * names, while discardUncommittedTempMsgs drops those added since the last commit. A remembered
 * number is only a starting point: exclusive creation and renames that do not replace decide
 * whether it is free.
 */
#include "msgbase/msg/netmail_dir.h"

#include "msgbase/msg/point_routing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string_view>

#include "common/address/aka_lookup.h"
#include "common/message/kludge_addressing.h"
#include "common/message/kludge_lines.h"
#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "common/text/printable_text.h"
#include "common/text/text_compare.h"
#include "common/time/date_time.h"
#include "config/records/node_record.h"
#include "config/run_context.h"
#include "msgbase/msg/msg_file.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

namespace {

constexpr size_t kMaxAttachNames = 9;

// The same directory is counted apart for ".msg" and ".tlv"; the line feed keeps the two parts of
// the key from running together.
std::string numberKey(const std::string& dir, std::string_view extension) {
    return dir + '\n' + std::string(extension);
}

unsigned knownHighest(MsgRunState& state, const std::string& dir, std::string_view extension) {
    auto& known = state.knownHighest;
    auto [it, added] = known.try_emplace(numberKey(dir, extension), 0);
    // The directory is listed only when its key is new; afterwards placeNumbered keeps the value
    // up to date.
    if (added) it->second = highestMsgNumber(dir, extension);
    return it->second;
}

enum class NumberAttempt { done, taken, failed };

// The first number above the highest one of the directory (and above floor) for which
// attempt succeeds; 0 when none does. A stale remembered highest number is refreshed once.
unsigned placeNumbered(MsgRunState& state, const std::string& dir, std::string_view extension, unsigned floor,
                       const std::function<NumberAttempt(unsigned)>& attempt) {
    auto& known = state.knownHighest;
    const std::string key = numberKey(dir, extension);
    for (int pass = 0; pass < 2; ++pass) {
        // This must be asked before knownHighest runs, because that call adds the key.
        const bool remembered = known.count(key) != 0;
        NumberAttempt last = NumberAttempt::taken;
        // With a highest number of 40 and a floor of 55 the first try is 56.
        const unsigned number =
            tryMsgNumbers(std::max(knownHighest(state, dir, extension), floor) + 1, [&](unsigned n) {
                last = attempt(n);
                return last != NumberAttempt::taken;
            });
        // tryMsgNumbers stops for done and for failed alike, so a number other than 0 is not yet a
        // success.
        if (number != 0 && last == NumberAttempt::done) {
            unsigned& highest = known[key];
            highest = std::max(highest, number);
            return number;
        }
        // A second pass pays only when the first started from a remembered number and found
        // nothing free, as when another program has filled the numbers above it. Erasing the key
        // makes knownHighest list the directory again.
        if (last == NumberAttempt::failed || !remembered) return 0;
        known.erase(key);
    }
    return 0;
}

// The subjects of the messages to write: a received file attach without a path names up
// to 9 files, each of which gets a message of its own with the inbound path in front.
std::vector<std::string> messageSubjects(const RunContext& run, const MessageRecord& record) {
    const std::string_view subject = record.subject.view();
    std::vector<std::string> subjects;
    if ((record.attribute & kAttrFileAttached) && subject.find_first_of("\\/") == std::string_view::npos) {
        const std::string inbound = absolutePath(run.directory(run.config.inboundPath));
        size_t pos = 0;
        while (subjects.size() < kMaxAttachNames) {
            pos = subject.find_first_not_of(' ', pos);
            if (pos == std::string_view::npos) break;
            size_t end = std::min(subject.find(' ', pos), subject.size());
            const std::string_view name = subject.substr(pos, end - pos);
            // The subject field has 72 bytes, the last one for the NUL, so 71 characters is the
            // limit; without room for the path the bare name is used.
            const bool fits =
                subjects.empty() ? inbound.size() + subject.size() <= 71 : inbound.size() + name.size() < 72;
            subjects.push_back(fits ? inbound + std::string(name) : std::string(name));
            pos = end;
        }
    }
    // There is thus at least one subject, even an empty one, and writeMsg's loop runs at least
    // once.
    if (subjects.empty()) subjects.emplace_back(subject);
    return subjects;
}

unsigned* runHighestFor(NetmailDirectory& netmail, const std::string& directory) {
    const RunContext& run = netmail.run;
    MsgRunState& state = netmail.state;
    // When both settings name the same directory, highestSent serves for both. A null result means
    // the directory has no number remembered here.
    if (directory == run.directory(run.config.sentNetmailPath)) return &state.highestSent;
    if (directory == run.directory(run.config.rcvdNetmailPath)) return &state.highestReceived;
    return nullptr;
}

// A point of an own node whose node record asks for routing gets the message addressed to
// its boss node and its sysop's name.
void routeToPoint(NetmailDirectory& netmail, MessageRecord& record) {
    const RunContext& run = netmail.run;
    const std::span<const AkaEntry> akas(run.config.akaList);
    if (findAkaNoZone(akas, record.destination) < 0) return;
    // The routing call stands first, so local mail is redirected as well; only the in-transit flag
    // is withheld from it.
    if (routeToOwnPoint(record, netmail.state.routePoints, akas) && !(record.attribute & kAttrLocal))
        record.attribute |= kAttrInTransit;
}

}  // namespace

std::string msgTargetDirectory(const RunContext& run, MsgTarget target) {
    switch (target) {
        case MsgTarget::netmail: return run.directory(run.config.netmailPath);
        case MsgTarget::personal: return run.directory(run.config.persMailPath);
        case MsgTarget::sentEcho: return run.directory(run.config.sentEchoPath);
    }
    return {};
}

int readMsg(NetmailDirectory& netmail, const MsgEntry& entry) {
    RunContext& run = netmail.run;
    // The run's one shared message is overwritten, and it is already cleared when the read fails.
    MessageRecord& record = *run.message;
    const MsgReadResult result = readMsgFile(entry.path, record);
    switch (result.status) {
        case MsgReadStatus::cannotOpen:
            logPrintf(LOG_ALWAYS, "Can't open file %s", printableText(entry.path).c_str());
            return -1;
        case MsgReadStatus::tooLarge:
            logPrintf(LOG_ALWAYS, "Message %s is larger than the text buffer, skipped",
                      printableText(entry.path).c_str());
            return -1;
        case MsgReadStatus::shortHeader:
            logPrintf(LOG_ALWAYS, "Message %s is shorter than its header, skipped", printableText(entry.path).c_str());
            return -1;
        case MsgReadStatus::ok: break;
    }
    // A bad date is only reported; the message is still used, dated 1 January 1980.
    if (!result.dateOk) std::printf("\nError in date: %s\n", printableText(record.dateText.view()).c_str());
    // The stored header has no zones, so they are taken from the kludge lines before the routing
    // looks at the addresses.
    zonesFromKludges(record, run.config.akaList);
    routeToPoint(netmail, record);
    return 0;
}

int writeMsg(NetmailDirectory& netmail, const MessageRecord& record, MsgTarget target, MsgWriteMode mode) {
    RunContext& run = netmail.run;
    const std::string dir = msgTargetDirectory(run, target);
    if (dir.empty()) return -1;
    const bool temporary = mode == MsgWriteMode::temporary;
    const std::string_view extension = temporary ? kTempMsgExtension : kMsgExtension;
    // A final number must lie above the mail reader's last read message. A temporary number is
    // replaced later, so it needs no such floor.
    const unsigned floor = temporary ? 0 : lastReadNumber(dir);
    MsgHeader header = msgHeaderFromRecord(record);
    MsgRunState& state = netmail.state;
    RunCounters& counters = run.state.counters;

    int last = -1;
    for (const std::string& subject : messageSubjects(run, record)) {
        // The header is reused for each subject. Clearing the whole field removes the rest of a
        // longer earlier name and leaves the NUL that copy does not write.
        std::fill(std::begin(header.subject), std::end(header.subject), '\0');
        subject.copy(header.subject, sizeof header.subject - 1);
        MsgWriteStatus status = MsgWriteStatus::ok;
        const unsigned number = placeNumbered(state, dir, extension, floor, [&](unsigned n) {
            status =
                createMsgFile(msgFilePath(dir, n, extension), header, record.text, mode == MsgWriteMode::finalReadOnly);
            if (status == MsgWriteStatus::ok) return NumberAttempt::done;
            // After a failed write no other number is tried. A name that exists or cannot be
            // created counts as taken, and the next number follows.
            return status == MsgWriteStatus::writeFailed ? NumberAttempt::failed : NumberAttempt::taken;
        });
        if (number == 0) {
            std::puts(status == MsgWriteStatus::writeFailed ? "Can't write to output file."
                                                            : "Can't open output file.");
            // Messages already written for earlier attached names stay in place and stay counted.
            return -1;
        }
        last = static_cast<int>(number);
        if (target == MsgTarget::netmail) {
            counters.netmail.add();
            ++counters.netmailDirChanged;
        } else if (target == MsgTarget::personal) {
            counters.personal.add();
        }
        if (temporary) {
            // This entry is what finishTempMsgs later renames and discardUncommittedTempMsgs
            // deletes.
            MsgEntry written{number, std::to_string(number) + std::string(extension),
                             msgFilePath(dir, number, extension)};
            (target == MsgTarget::personal ? state.tempPersonal : state.tempNetmail).push_back(std::move(written));
        }
        if (target == MsgTarget::sentEcho) return -1;
    }
    return last;
}

bool finishTempMsgs(NetmailDirectory& netmail) {
    RunContext& run = netmail.run;
    MsgRunState& state = netmail.state;
    auto finish = [&](std::vector<MsgEntry>& temps, const std::string& dir) {
        // Renaming in number order keeps the messages in sequence: with 40.msg the highest, 3.tlv
        // and 5.tlv become 41.msg and 42.msg if those are free.
        std::sort(temps.begin(), temps.end(), [](const MsgEntry& a, const MsgEntry& b) { return a.number < b.number; });
        std::vector<MsgEntry> kept;
        for (MsgEntry& temp : temps) {
            const unsigned number = placeNumbered(state, dir, kMsgExtension, 0, [&](unsigned n) {
                const Status renamed = renameNoReplace(temp.path, msgFilePath(dir, n, kMsgExtension));
                if (renamed) return NumberAttempt::done;
                return renamed.errorNumber() == EEXIST ? NumberAttempt::taken : NumberAttempt::failed;
            });
            // One that cannot be renamed stays temporary and is tried again at the next commit.
            if (number == 0 && fileSize(temp.path) >= 0) {
                // A temporary file that has vanished does not get here; it drops out of the list
                // without a log line.
                logPrintf(LOG_ALWAYS, "Can't rename %s", printableText(temp.path).c_str());
                kept.push_back(std::move(temp));
            }
        }
        temps = std::move(kept);
    };
    if (!state.tempPersonal.empty()) finish(state.tempPersonal, msgTargetDirectory(run, MsgTarget::personal));
    if (!state.tempNetmail.empty()) finish(state.tempNetmail, msgTargetDirectory(run, MsgTarget::netmail));
    // Those that could not be renamed count as committed, so a later discard leaves them for the
    // next attempt.
    state.committedPersonal = state.tempPersonal.size();
    state.committedNetmail = state.tempNetmail.size();
    RunCounters& counters = run.state.counters;
    counters.netmail.commit();
    counters.personal.commit();
    return state.tempPersonal.empty() && state.tempNetmail.empty();
}

void discardUncommittedTempMsgs(NetmailDirectory& netmail) {
    // Committed entries stand at the front and new ones are pushed behind them, so the count marks
    // the border. With two committed and five listed, entries 2 to 4 are deleted.
    auto discard = [](std::vector<MsgEntry>& temps, size_t committed) {
        // A temporary that stays is deleted as uncommitted at the next start.
        for (size_t i = committed; i < temps.size(); ++i) static_cast<void>(deleteFile(temps[i].path));
        if (temps.size() > committed) temps.resize(committed);
    };
    MsgRunState& state = netmail.state;
    discard(state.tempPersonal, state.committedPersonal);
    discard(state.tempNetmail, state.committedNetmail);
}

int setMsgAttributes(NetmailDirectory& netmail, uint16_t attributes, const MsgEntry& entry) {
    RunContext& run = netmail.run;
    File file;
    // The size is checked because writing at offset 186 would lengthen a file that has no full
    // header. close() belongs to the condition, as a write error may show only there.
    const bool ok = !isWriteProtected(entry.path) && file.open(entry.path, kOpenWrite | kOpenRegularOnly) &&
                    file.size() >= static_cast<int64_t>(kMsgHeaderSize) &&
                    file.writeFullyAt(&attributes, sizeof attributes, kMsgAttributeOffset) && file.close();
    if (!ok) {
        logPrintf(LOG_ALWAYS, "Can't update file %s", printableText(entry.path).c_str());
        return -1;
    }
    ++run.state.counters.netmailDirChanged;
    const std::string received = run.directory(run.config.rcvdNetmailPath);
    const std::string sent = run.directory(run.config.sentNetmailPath);
    // The move comes after the attribute word is written, since it changes the path. A message
    // both received and sent goes to the received directory, and a failed move does not change the
    // result 0.
    if ((attributes & kAttrReceived) && !received.empty())
        moveMsgTo(netmail, entry.path, received);
    else if ((attributes & kAttrSent) && !sent.empty())
        moveMsgTo(netmail, entry.path, sent);
    return 0;
}

void moveMsgTo(NetmailDirectory& netmail, const std::string& path, const std::string& directory) {
    RunContext& run = netmail.run;
    if (directory.empty()) return;
    unsigned* runHighest = runHighestFor(netmail, directory);
    // A remembered 0 means not known yet, so the directory is listed; later moves in the run
    // continue from the remembered number.
    const unsigned first =
        runHighest && *runHighest != 0 ? *runHighest + 1 : highestMsgNumber(directory, kMsgExtension) + 1;
    unsigned tried = first;
    std::string target;
    bool moved = false;
    tryMsgNumbers(first, [&](unsigned n) {
        tried = n;
        target = msgFilePath(directory, n, kMsgExtension);
        const Status renamed = renameMsgFile(path, target);
        moved = renamed.ok();
        // Only an existing target leads to the next number; on another error a new name would not
        // help.
        return moved || renamed.errorNumber() != EEXIST;
    });
    // The last number tried is kept even when the move failed, so the next move starts above it.
    if (runHighest) *runHighest = tried;
    if (!moved) return;
    logPrintf(LOG_SENTRCVD, "Moving %s to %s", printableText(path).c_str(), printableText(target).c_str());
    ++run.state.counters.netmailDirChanged;
    netmail.state.printedDuringScan = true;
}

int writeLocalMsg(NetmailDirectory& netmail, MessageRecord& record, MsgTarget target, MsgWriteMode mode,
                  uint32_t msgIdSerial) {
    timeToDate(record);
    // The flag has to be set before writeMsg, which copies the attributes into the header. The
    // caller's record keeps this and the added kludge lines.
    record.attribute |= kAttrLocal;
    // Each call returns the place where the next line goes, so the kludges stand in this order
    // from the start of the text.
    size_t at = addIntl(record, 0);
    at = addPointKludges(record, at);
    at = addMsgId(record, at, msgIdSerial);
    at = addTzutc(record.text, at);
    addPid(record.text, at);
    const int written = writeMsg(netmail, record, target, mode);
    // Failed temporary writes are counted in the shared state besides being returned.
    if (written < 0 && mode == MsgWriteMode::temporary) ++netmail.state.failedTempWrites;
    return written;
}
