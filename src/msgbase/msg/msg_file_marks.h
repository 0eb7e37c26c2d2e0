#pragma once
// The changes a commit makes to netmail files once its journal is written, as journal lines: a message marked
// (its attribute word written) or deleted, a temporary message given its final name. Each is done once: a file
// that has changed since (rewritten, moved, deleted) is left alone.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"

struct NetmailDirectory;

enum class SentAction : char { markSent = 'S', remove = 'D' };

struct MsgFileMark {
    std::string path;       // the N.msg file
    FileIdentity identity;  // as it was read: a later file under the name is left alone
    SentAction action = SentAction::markSent;
    uint16_t attributes = 0;     // the attributes to write
    uint64_t contentDigest = 0;  // msgContentDigest as it was read; 0: not known
};

// A digest of the message file's bytes with its attribute word left out; 0 when it cannot be read. A write of a
// mark that a kill cut short can stamp the file's change time without changing a byte: the same inode, size and
// bytes still make it the file to mark.
[[nodiscard]] uint64_t msgContentDigest(const std::string& path);

// "M ..." and back; false when the line is not one.
std::string encodeMsgFileMark(const MsgFileMark& mark);
[[nodiscard]] bool decodeMsgFileMark(std::string_view line, MsgFileMark& mark);
// False when the file is still the one marked and could not be changed: the mark is to be tried again. A file that
// changed since (the mark applied before a stop, or another program's doing) counts as done.
[[nodiscard]] bool applyMsgFileMark(NetmailDirectory& netmail, const MsgFileMark& mark);

// A temporary (".tlv") message of the netmail or the personal mail directory.
struct TempMsgFile {
    std::string path;
    FileIdentity identity;
    bool personal = false;
};

// "T ..." and back; false when the line is not one.
std::string encodeTempMsgFile(const TempMsgFile& temp);
[[nodiscard]] bool decodeTempMsgFile(std::string_view line, TempMsgFile& temp);
// The temporary messages written since the last commit, as they are now.
std::vector<TempMsgFile> pendingTempMsgFiles(const NetmailDirectory& netmail);
// Queues the temporary messages that are still what was recorded for finishTempMsgs.
void queueTempMsgFile(NetmailDirectory& netmail, const TempMsgFile& temp);

// The whole of a small journal file; empty when it cannot be read or is larger than 16 MiB.
std::string readSmallJournal(const std::string& path);
