#pragma once
// The .MSG netmail directory and its companions (personal mail, sent echomail, sent and
// received netmail): reading, writing, numbering, temporary names and moves.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "msgbase/msg/msg_files.h"
#include "msgbase/msg/staged_file.h"

struct MessageRecord;
struct NodeRecord;
struct RunContext;

enum class MsgTarget {
    netmail = -1,   // "Netmail" (netmailPath)
    personal = -2,  // "Pers. mail path" (persMailPath)
    sentEcho = -5,  // "Sent echomail" (sentEchoPath)
};

enum class MsgWriteMode {
    temporary = 0,      // N.tlv, finished by finishTempMsgs when the run commits
    final = 1,          // N.msg
    finalReadOnly = 2,  // N.msg with no write bits (FLAGS LOK attaches)
};

// What this part keeps for the whole run.
struct MsgRunState {
    unsigned highestSent = 0;           // "Sent netmail": highest number used, 0 = not yet known
    unsigned highestReceived = 0;       // "Received netmail"
    std::vector<MsgEntry> tempNetmail;  // .tlv files written this run, not yet finished
    std::vector<MsgEntry> tempPersonal;
    // The first ones of each list are committed and only wait for their final names (a rename failed).
    size_t committedNetmail = 0;
    size_t committedPersonal = 0;
    // Files made for the request being answered that take their names when its answer commits.
    std::vector<StagedFile> stagedFiles;
    // Composed messages (writeLocalMsg) that could not be written as temporary ones: an answer missing one of
    // them is not committed.
    unsigned failedTempWrites = 0;
    bool printedDuringScan = false;
    // Node records with "Route point", in table order (set once the command has loaded the table).
    std::vector<const NodeRecord*> routePoints;
    // Highest number seen per directory and extension, so that writing a message does not
    // list the whole directory each time; a taken name makes it list again.
    std::map<std::string, unsigned> knownHighest;
};
// The netmail directory as one command's run uses it: the run's configuration and counters and what this part
// remembers between calls. The command owns it.
struct NetmailDirectory {
    explicit NetmailDirectory(RunContext& runContext) : run(runContext) {}
    NetmailDirectory(const NetmailDirectory&) = delete;
    NetmailDirectory& operator=(const NetmailDirectory&) = delete;

    RunContext& run;
    MsgRunState state;
};

// Reads the listed netmail file into the run's message. 0, or -1 when it cannot be opened
// ("Can't open file %s"), is too large for the text buffer or is shorter than a header.
[[nodiscard]] int readMsg(NetmailDirectory& netmail, const MsgEntry& entry);

// Writes record into the target directory; a received file attach naming several files
// becomes one message per file. The number of the (last) message written, or -1.
[[nodiscard]] int writeMsg(NetmailDirectory& netmail, const MessageRecord& record, MsgTarget target, MsgWriteMode mode);

// A message composed here: dated now, marked Local, with INTL, TOPT/FMPT, MSGID (with
// msgIdSerial, from nextMsgIdSerial), TZUTC and PID lines put at the start of its text,
// then written as writeMsg does.
[[nodiscard]] int writeLocalMsg(NetmailDirectory& netmail, MessageRecord& record, MsgTarget target, MsgWriteMode mode,
                                uint32_t msgIdSerial);

// Gives this run's temporary messages their final names (personal mail first) and takes
// the netmail and personal counters into the run totals. False when some keep their
// temporary names: those stay listed, for the next commit to try again.
[[nodiscard]] bool finishTempMsgs(NetmailDirectory& netmail);
// Deletes the temporary messages written since the last commit: their inbound packet is tossed again.
void discardUncommittedTempMsgs(NetmailDirectory& netmail);

// Rewrites the attribute word of a listed netmail file in place, then moves it to
// "Received netmail" or "Sent netmail" when the new attributes ask for it and the
// directory is set. 0 or -1 ("Can't update file %s").
[[nodiscard]] int setMsgAttributes(NetmailDirectory& netmail, uint16_t attributes, const MsgEntry& entry);

// Moves the file at path to the next free number of directory; nothing when the directory
// is not set.
void moveMsgTo(NetmailDirectory& netmail, const std::string& path, const std::string& directory);

// The native directory of a target, empty when it is not set.
std::string msgTargetDirectory(const RunContext& run, MsgTarget target);
