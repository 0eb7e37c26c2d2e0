/*
 * Builds one netmail from a message record and files it in the netmail directory in two steps. The
 * first completes the record, writes it to a temporary file and forces its data to disk; the
 * second renames that file to a free message number. Between the steps the path of the temporary
 * file is all that is handed on, so a caller can prepare several messages before it places them. A
 * failure is told on the console and returned as an empty path or as failed.
 */
#include "tools/netmail/tools_netmail.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <span>
#include <string>

#include "common/address/aka_lookup.h"
#include "common/message/kludge_lines.h"
#include "common/message/message_record.h"
#include "common/text/wildcard.h"
#include "common/time/date_time.h"
#include "config/records/node_record.h"
#include "config/run_context.h"
#include "msgbase/msg/msg_file.h"
#include "msgbase/msg/msg_files.h"
#include "msgbase/msg/msg_header.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

namespace {

void address(RunContext& run, MessageRecord& message, const ToolsNetmailTarget& target) {
    const std::span<const AkaEntry> akas(run.config.akaList);
    // The target's index is shifted by one for matchAka: -1 becomes 0, and 2 becomes 3.
    message.origin = akas[matchAka(akas, target.destination, target.akaIndex + 1)].address;
    message.destination = target.destination;
    // Both ends are rewritten together, after origin has been chosen by the real destination.
    if (target.capability == kNodeStoneAge && isOwnPoint(akas, target.destination)) {
        (void)toFakenet(akas, message.origin);
        (void)toFakenet(akas, message.destination);
    }
}

void addKludges(RunContext& run, MessageRecord& message) {
    // The insertion point is passed from call to call, so the order of these lines sets the order
    // of the kludges.
    size_t at = addIntlIfMissing(message, 0);
    at = addPointKludges(message, at);
    at = addMsgId(message, at, run.newMsgIdSerial());
    at = addTzutc(message.text, at);
    addPid(message.text, at);
}

void setAttributes(MessageRecord& message, uint8_t outStatus) {
    // Assigned, not added: whatever attributes the caller had set are dropped. This happens only
    // when the target carries an outStatus, even if that status is 0.
    message.attribute = kAttrPrivate | kAttrKillSent | kAttrLocal;
    if (outStatus == kOutStatusHold || outStatus == kOutStatusHoldDirect) message.attribute |= kAttrHold;
    if (outStatus == kOutStatusCrash || outStatus == kOutStatusCrashDirect) message.attribute |= kAttrCrash;
    // The range relies on the order of the status constants. A hold/direct node gets both
    // kAttrHold and this line. Inserted at 0, the line stands before the kludges added earlier.
    // The literal is split because "\x01" followed directly by the F of FLAGS would be read as one
    // longer hex escape.
    if (outStatus >= kOutStatusHoldDirect && outStatus <= kOutStatusDirect)
        message.text.insert(0,
                            "\x01"
                            "FLAGS DIR\r");
}

}  // namespace

std::optional<std::string> prepareToolsNetmail(RunContext& run, MessageRecord& message,
                                               const ToolsNetmailTarget& target, std::string_view tag) {
    address(run, message, target);
    addKludges(run, message);
    if (target.outStatus) setAttributes(message, *target.outStatus);
    timeToDate(message);
    // Built from the record, so addresses, attributes and date must all be set by now.
    const MsgHeader header = msgHeaderFromRecord(message);

    // The temporary file lies in the netmail directory itself, so taking a number is a plain
    // rename within one directory. The tag keeps several prepared messages apart.
    const std::string temp = joinPath(run.directory(run.config.netmailPath), "tolkit" + std::string(tag) + ".tmp");
    (void)deleteFileIfPresent(temp);  // a stopped run's: the program lock says no one else writes it
    switch (createMsgFile(temp, header, message.text, false)) {
        case MsgWriteStatus::ok: break;
        case MsgWriteStatus::writeFailed: std::puts("Can't write to output file."); return std::nullopt;
        case MsgWriteStatus::exists:
        case MsgWriteStatus::cannotCreate: std::puts("Can't open output file."); return std::nullopt;
    }
    // The data must be on disk before the rename; otherwise a crash could leave a numbered message
    // without its contents.
    if (!syncFileData(temp)) {
        (void)deleteFile(temp);
        std::puts("Can't write to output file.");
        return std::nullopt;
    }
    return temp;
}

ToolsNetmailResult placeToolsNetmail(RunContext& run, const std::string& temp, unsigned* number) {
    const std::string dir = run.directory(run.config.netmailPath);
    // Starts above both the last read number and the highest existing one: with 40 and 37 the
    // first try is 41.
    const unsigned first = std::max(lastReadNumber(dir), highestMsgNumber(dir, kMsgExtension)) + 1;
    bool placed = false;
    const unsigned used = tryMsgNumbers(first, [&](unsigned n) {
        const Status renamed = renameNoReplace(temp, msgFilePath(dir, n, kMsgExtension));
        placed = renamed.ok();
        // False asks for the next number and is returned only when the name is taken. Another
        // error would meet the next number as well, so it ends the search with placed still false.
        return placed || renamed.errorNumber() != EEXIST;
    });
    if (!placed) {
        (void)deleteFile(temp);
        std::puts("Can't open output file.");
        return ToolsNetmailResult::failed;
    }
    (void)syncDirectory(dir);
    // Set on success only; after a failure the caller's variable is unchanged.
    if (number) *number = used;
    return ToolsNetmailResult::written;
}

ToolsNetmailResult writeToolsNetmail(RunContext& run, MessageRecord& message, const ToolsNetmailTarget& target,
                                     unsigned* number) {
    const std::optional<std::string> temp = prepareToolsNetmail(run, message, target, {});
    return temp ? placeToolsNetmail(run, *temp, number) : ToolsNetmailResult::failed;
}

bool isToolsNetmailTemp(std::string_view name) { return matchFileMask("tolkit*.tmp", name); }
