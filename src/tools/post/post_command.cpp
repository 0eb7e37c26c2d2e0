/*
 * Posts one text as one message. postCommand settles the destination first, because its kind
 * decides whether -dest is accepted, then fills the message with the -kludge lines, the text, the
 * names and the subject. From there a message without a board goes to postToNetmailDirectory and
 * any other to postToBase; both can insert control lines of their own at the front of the text. A
 * bad option value, a missing file or a text that is too long ends the run before anything is
 * written.
 */
#include "tools/post/post_command.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/message/kludge_lines.h"
#include "common/message/message_record.h"
#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/text/field_text.h"
#include "common/text/printable_text.h"
#include "common/text/string_printf.h"
#include "common/text/text_compare.h"
#include "common/time/date_time.h"
#include "config/program_frame.h"
#include "config/records/node_record.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_settings.h"
#include "msgbase/jam/jam_write.h"
#include "msgbase/message_base.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "tools/board_resolve.h"
#include "tools/netmail/tools_netmail.h"
#include "tools/post/post_options.h"
#include "tools/post/post_text.h"
#include "tools/tool_switches.h"
#include "tools/tools_message.h"
#include "tools/tools_run.h"
#include "tools/tosser_work.h"

namespace {

constexpr uint32_t kPostSwitches = switchBit('C') | switchBit('D') | switchBit('E') | switchBit('F') | switchBit('H') |
                                   switchBit('K') | switchBit('P') | switchBit('R') | switchBit('T');
// Room a posted text leaves in the message for what the tosser adds on export.
constexpr size_t kExportRoom = 4096;
constexpr size_t kSubjectLength = 71;

// Where the message goes: the netmail directory, or the base of an area or special board.
struct PostDestination {
    std::optional<ResolvedBoard> board;  // none: a new .MSG file in the netmail directory
    PostKind kind = PostKind::echomail;
};

// Any tag but @netdir has a board afterwards. A tag that begins with @net in any case of letters
// is netmail, the others stay echomail; a Hudson location with board 0 ends the run.
PostDestination resolveDestination(const ToolsRun& tools, std::string_view tag) {
    PostDestination destination;
    if (compareNoCase(tag, "@netdir") == 0) {
        destination.kind = PostKind::netmail;
        return destination;
    }
    destination.board = resolveBoard(tools, tag);
    const bool netmailName = tag.size() >= 4 && compareNoCaseN(tag, "@net", 4) == 0;
    const bool noBoard = !destination.board->isJam() && destination.board->location.board == 0;
    if (netmailName || noBoard) destination.kind = PostKind::netmail;
    // A board that is not set would take the message nowhere.
    if (noBoard) fatalExit(kExitConfigError, stringPrintf("No Hudson board is set for %s", printableText(tag).c_str()));
    return destination;
}

// The file and the system's reason of a base that failed.
std::string baseFailure(const BaseStatus& status) {
    // Without an error number there is no system reason, so the path stands alone.
    return status.error() ? fileFailureDetail(status.path(), status.error()) : printableText(status.path());
}

// The full path of the file a file attach names, its case kept; the run ends when it is not there or too long.
std::string attachedPath(const ToolsRun& tools, const std::string& subject) {
    const std::string path = absolutePath(subject.starts_with('/') ? subject : joinPath(tools.callerDir, subject));
    if (!isRegularFile(path)) fatalExit(kExitFileError, "Can't locate file to be attached");
    // The subject field carries this path, and a cut one would name another file. The full path is
    // measured: a 20-character name in a 60-character directory makes 81 and is refused.
    if (path.size() > kSubjectLength)
        fatalExit(kExitFileError, stringPrintf("The path of the file to attach is longer than %zu characters: %s",
                                               kSubjectLength, printableText(path).c_str()));
    return path;
}

void readText(const ToolsRun& tools, const std::string& file, MessageRecord& message) {
    // The text already in the message, the -kludge lines, counts against the limit. With a
    // textLimit() of 10000 and 100 bytes of kludges, 5804 bytes remain; when nothing remains the
    // limit is 0, where a plain subtraction would wrap round to a huge size_t.
    const size_t used = message.text.size() + kExportRoom;
    const size_t limit = message.textLimit() > used ? message.textLimit() - used : 0;
    // A lone dash must stay as it is, since readPostText takes it for standard input.
    const std::string path = file == "-" || file.starts_with('/') ? file : joinPath(tools.callerDir, file);
    PostText text;
    switch (readPostText(path, limit, text)) {
        case PostTextStatus::ok: break;
        case PostTextStatus::cannotOpen:
            fatalExit(kExitFileError, stringPrintf("Can't open text file: %s", printableText(file).c_str()));
        case PostTextStatus::tooLong:
            fatalExit(kExitFileError, stringPrintf("The text of %s is longer than %zu bytes, the most a message takes",
                                                   printableText(file).c_str(), limit));
    }
    if (text.nulBytes) logPrintf(LOG_ALWAYS, "%zu NUL bytes of the text are left out", text.nulBytes);
    message.text += text.text;
}

// The attributes and FLAGS words of a .MSG netmail from the switches.
void netmailDirectoryAttributes(uint32_t switches, MessageRecord& message) {
    const auto on = [switches](char letter) { return (switches & switchBit(letter)) != 0; };
    if (on('K')) message.attribute |= kAttrKillSent;
    // Crash wins over hold when both switches are given.
    if (on('C'))
        message.attribute |= kAttrCrash;
    else if (on('H'))
        message.attribute |= kAttrHold;
    if (on('R')) message.attribute |= kAttrFileRequest;
    if (on('F')) message.attribute |= kAttrFileAttached;
    message.attribute |= kAttrLocal;
    if (!(on('D') || on('E') || on('T'))) return;
    const std::string direct = on('D') ? " DIR" : "";
    // /E wins over /T; with /D and /E the line reads FLAGS DIR KFS.
    const std::string sentFile = on('E') ? " KFS" : on('T') ? " TFS" : "";
    // The literal is split because a hex escape takes every hex digit that follows: \x01F would be
    // read as the single character 0x1F. The line goes to the front, ahead of the -kludge lines.
    message.text.insert(0,
                        "\x01"
                        "FLAGS" +
                            direct + sentFile + "\r");
}

int postToNetmailDirectory(ToolsRun& tools, uint32_t switches, const PostOptions& options, MessageRecord& message) {
    netmailDirectoryAttributes(switches, message);
    // postCommand has made sure that a destination is set. Without -aka the address at index 0 is
    // used, while postToBase falls back on the board's own.
    const ToolsNetmailTarget target{options.aka.value_or(0), *options.destination, kNodeType2Plus, std::nullopt};
    if (writeToolsNetmail(tools.run, message, target) != ToolsNetmailResult::written) return kExitFileError;
    logPrintf(LOG_ALWAYS, "Sending netmail message to node %s", formatAddress(*options.destination).c_str());
    return kExitOk;
}

// What the log names the base by.
std::string baseText(std::string_view tag, const BaseLocation& location) {
    // A tag with @ names a special board and not an area, so the name is left empty.
    const std::string area = printableText(tag.starts_with('@') ? std::string_view{} : tag);
    if (location.kind == BaseKind::jam)
        return stringPrintf("area %s (JAM base %s)", area.c_str(), printableText(location.path).c_str());
    return stringPrintf("area %s (Hudson board %u)", area.c_str(), unsigned{location.board});
}

void addBaseKludges(RunContext& run, PostKind kind, MessageRecord& message) {
    // Each call returns where the next line belongs, which keeps MSGID, TZUTC and PID in this
    // order ahead of the text. Netmail also gets point and INTL lines, for which postToBase must
    // have set both addresses.
    size_t at = addMsgId(message, 0, run.newMsgIdSerial());
    at = addTzutc(message.text, at);
    at = addPid(message.text, at);
    if (kind != PostKind::netmail) return;
    at = addPointKludges(message, at);
    addIntlIfMissing(message, at);
}

// Into the area's base through its handle: marked local, and listed for the next Scan by the base itself.
int postToBase(ToolsRun& tools, std::string_view tag, const PostDestination& destination, const PostOptions& options,
               uint32_t switches, MessageRecord& message) {
    RunContext& run = tools.run;
    const ConfigRecord& cfg = run.config;
    const BaseLocation& location = destination.board->location;
    // options.aka was range-checked by parsePostOptions, so it can index akaList.
    message.origin = cfg.akaList[options.aka.value_or(destination.board->aka)].address;
    if (destination.kind == PostKind::netmail) message.destination = *options.destination;
    if (switches & switchBit('C')) message.attribute |= kAttrCrash;
    message.attribute |= kAttrLocal;
    timeToDate(message);
    // An interrupted toss or merge cuts the base back to the sizes it recorded: a message appended before its
    // recovery would go with the cut. A new .MSG file in the netmail directory is not in its way.
    const TosserWork work =
        location.kind == BaseKind::hudson ? TosserWork::journalsAndHudsonMerge : TosserWork::journals;
    if (tosserWorkLeft(tools, "Post", work)) return kExitFileError;
    addBaseKludges(run, destination.kind, message);

    // Both are set up whichever kind is opened. context points to them, so they are declared
    // before base and destroyed after it.
    JamBases jam(jamSettingsFromConfig(cfg, JamProgram::Tools));
    HudsonBase hudson(cfg, run.state.startTime);
    MessageBaseContext context{cfg, &jam, &hudson};
    BaseStatus status;
    std::unique_ptr<MessageBase> base = openMessageBase(location, context, status);
    if (!base) fatalExit(kExitFileError, "Can't open message base files for output", baseFailure(status));
    uint32_t number = 0;
    // The first failure is the one reported: commit() is skipped after a failed append, while
    // close() runs in either case and its status counts just when the steps before it went well.
    status = base->append(message, MessageSource::local, number);
    if (status.ok()) status = base->commit();
    const BaseStatus closed = base->close();
    if (status.ok()) status = closed;
    if (!status.ok()) fatalExit(kExitFileError, "Can't write the message", baseFailure(status));
    logPrintf(LOG_ALWAYS, "Posting message in %s", baseText(tag, location).c_str());
    return kExitOk;
}

}  // namespace

int postCommand(ToolsRun& tools, int argc, char** argv) {
    const uint32_t switches = parseToolSwitches(argc, argv, kPostSwitches);
    if (argc < 4 || asksForUsage(argv[2])) {
        std::printf("%s\n", std::string(kPostUsage).c_str());
        return kExitOk;
    }
    writeRunHeader(switches);
    const ConfigRecord& cfg = tools.run.config;
    std::unique_ptr<MessageRecord> message = newToolsMessage(cfg);
    const std::string file = argv[2];
    const PostDestination destination = resolveDestination(tools, argv[3]);

    PostOptions options;
    if (parsePostOptions(std::vector<std::string>(argv + 4, argv + argc), destination.kind, options) !=
        PostOptionsStatus::ok)
        fatalExit(kExitConfigError, "Bad node number");
    // These go in before readText, which subtracts them from the room for the text.
    for (const std::string& kludge : options.kludges) message->text += "\x01" + kludge + "\r";
    std::string subject = options.subject;
    // For these two the subject is the file name, so the fallback to the text file's own name
    // below must not apply.
    if ((switches & (switchBit('F') | switchBit('R'))) && subject.empty())
        fatalExit(kExitFileError, "-Subj <file name> is required for file attaches and file requests");
    if (switches & switchBit('F')) subject = attachedPath(tools, subject);
    readText(tools, file, *message);
    message->fromName.set(options.from.value_or(std::string(fieldText(cfg.sysopName))));
    message->toName.set(options.to);
    message->subject.set(subject.empty() ? file : subject);
    // Both posting functions dereference options.destination for netmail, so this check has to
    // come before them.
    if (destination.kind == PostKind::netmail && (!options.destination || options.destination->zone == 0))
        fatalExit(kExitConfigError, "Destination node not defined");
    if (switches & switchBit('P')) message->attribute |= kAttrPrivate;
    if (!destination.board) return postToNetmailDirectory(tools, switches, options, *message);
    return postToBase(tools, argv[3], destination, options, switches, *message);
}
