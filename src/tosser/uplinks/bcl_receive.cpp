/*
 * Takes BCL lists that arrived as files, stores them in the system directory under a new name and
 * makes the uplink's configuration entry point to them. verifiedPacketSenders runs first and notes
 * which nodes sent a packet with the right password; receiveBclFiles then passes each list to
 * receiveBclFile, which checks origin, sender and size, has writeReport describe the list by
 * netmail if the uplink wants that, and swaps the files. Refused lists are mostly renamed so that
 * they no longer match the "*.bcl" mask.
 */
#include "tosser/uplinks/bcl_receive.h"

#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "common/address/aka_lookup.h"
#include "common/message/kludge_lines.h"
#include "common/message/message_record.h"
#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/text/ascii_case.h"
#include "common/text/field_text.h"
#include "common/text/printable_text.h"
#include "common/text/string_printf.h"
#include "common/text/text_compare.h"
#include "common/text/wildcard.h"
#include "common/time/date_time.h"
#include "config/startup.h"
#include "msgbase/msg/netmail_dir.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "tosser/run/command_run.h"
#include "tosser/uplinks/bcl_file.h"
#include "tosser/uplinks/uplink_search.h"
#include "transport/packets/packet_header.h"

namespace {

// A report longer than this is cut with a line saying so.
constexpr unsigned kReportRecordKb = 1000;
// Entry lines stop at 995904 bytes, which leaves 4096 below a million for the report's heading,
// the note of a cut and the closing lines.
constexpr size_t kReportLimit = 1000000 - 4096;
// A BCL file is copied whole; one larger than this is not an areas list.
constexpr int64_t kBclFileLimit = int64_t{64} << 20;
// Report lines are cut to these, whatever a list holds: an area tag is at most 50 characters.
constexpr size_t kReportTagChars = 50;
constexpr size_t kReportDescriptionChars = 100;

// The entry lines of the report; past its limit they are only counted.
class ReportLines {
public:
    explicit ReportLines(size_t longestTag) : width_(std::min(longestTag, kReportTagChars)) {}

    void add(char mark, const BclEntry& e) {
        // Counting comes before the test for a cut, so lines() also includes entries that are not
        // shown; entryLines relies on it being zero only when nothing was added.
        ++lines_;
        if (truncated_) return;
        const std::string tag = printableText(std::string_view(e.tag).substr(0, kReportTagChars));
        const std::string description =
            printableText(std::string_view(e.description).substr(0, kReportDescriptionChars));
        // The tag is padded to the column width, so with a width of 8 a tag of 5 characters gets
        // three blanks. Lines end in a bare CR, as message text does here.
        std::string line =
            stringPrintf("%c %-*s %s\r", mark, static_cast<int>(width_), tag.c_str(), description.c_str());
        if (text_.size() + line.size() > kReportLimit) {
            // The cut is final: a later, shorter line that would still fit is not let in, so the
            // shown lines are an unbroken start of the list.
            truncated_ = true;
            return;
        }
        text_ += line;
    }
    size_t lines() const { return lines_; }
    // The lines, with the note of a cut.
    std::string text() const { return truncated_ ? text_ + "\r... list truncated\r" : text_; }

private:
    size_t width_;
    std::string text_;
    size_t lines_ = 0;
    bool truncated_ = false;
};

// The entry lines: the changes against the previous list, or every entry.
std::string entryLines(const BclFile& header, std::vector<BclEntry>& fresh, size_t longestTag,
                       const UplinkEntry& uplink, const std::string& oldPath) {
    std::optional<BclFile> old;
    // Only a full list can be compared with the previous one. An update names just its changes,
    // and every area it leaves out would look removed. When the old list cannot be opened, the
    // entries are listed plainly instead.
    if (header.header.listType == kBclFullList && uplink.bclReportType == 1 && !oldPath.empty())
        old = openBclFile(oldPath);
    if (!old) {
        ReportLines lines(longestTag);
        const bool update = header.header.listType == kBclUpdate;
        for (const BclEntry& e : fresh) lines.add(!update ? ' ' : (e.flags & kBclRemoved) ? '-' : '+', e);
        return lines.text();
    }
    // This raises the local longestTag further where the old list has longer tags, so the column
    // width must be taken after it for removed areas to line up too.
    std::vector<BclEntry> previous = readBclList(*old, longestTag);
    ReportLines lines(longestTag);
    size_t i = 0, j = 0;
    // A merge of two lists, which pairs equal tags when both run in the order of compareNoCase.
    // With A, B before and B, C now, A sorts first and is marked '-', B matches and both indexes
    // advance, then the old list is used up, order becomes 1 and C is marked '+'.
    while (i < previous.size() || j < fresh.size()) {
        const int order = i == previous.size() ? 1
                          : j == fresh.size()  ? -1
                                               : compareNoCase(previous[i].tag, fresh[j].tag);
        if (order < 0) {
            lines.add('-', previous[i++]);
        } else if (order > 0) {
            lines.add('+', fresh[j++]);
        } else {
            // Only the description is compared, so an area whose flags alone changed gives no
            // line. The line shows the new description.
            if (previous[i].description != fresh[j].description) lines.add('~', fresh[j]);
            ++i, ++j;
        }
    }
    if (lines.lines() == 0) return "\rThere are no changes in the listed conferences, compared to the previous list.\r";
    return lines.text() +
           "\r- = Conference was removed.\r+ = Conference was added.\r~ = Conference description has changed.\r";
}

// What becomes of a list the report is about.
struct ListFate {
    enum class Kind { saved, tooLarge };
    Kind kind = Kind::saved;
    std::string name;  // the name it is saved or set aside under
};

void writeReport(CommandRun& command, const std::string& path, const std::string& name, const ListFate& fate,
                 const UplinkEntry& uplink, const std::string& oldPath) {
    RunContext& run = command.run;
    const ConfigRecord& cfg = run.config;
    // The file is opened exclusively again here, so the caller must have closed its own handle and
    // must not have renamed the file yet.
    std::optional<BclFile> bcl = openBclFile(path);
    if (!bcl) return;
    logMessage("Generating bcl report message", LOG_ALWAYS);
    size_t longestTag = 0;
    // A list too large to be saved is not read either.
    std::vector<BclEntry> fresh;
    if (fate.kind == ListFate::Kind::saved) fresh = readBclList(*bcl, longestTag);
    const int aka = matchAka(cfg.akaList, bcl->origin, 0);
    std::unique_ptr<MessageRecord> record;
    try {
        // The record gets the larger of the configured message size and 1000 KB, so a small
        // configured size does not limit the report. Failing to allocate it ends the program.
        record = std::make_unique<MessageRecord>(std::max<unsigned>(cfg.maxMsgSizeKb, kReportRecordKb));
    } catch (const std::bad_alloc&) {
        fatalExit(kExitResources, "Not enough memory to create bcl report message");
    }
    MessageRecord& message = *record;
    message.fromName.set(("Tolvo " + runName()).substr(0, 35));
    message.toName.set(fieldText(cfg.sysopName));
    message.subject.set("BCL receive report");
    // The message goes from this system to itself, under the address that matches the list's
    // origin, or the main address when none does.
    message.origin = message.destination = akaAddress(cfg.akaList, aka, AkaFallBack::mainAddress);
    message.attribute = kAttrPrivate;
    std::string text = stringPrintf("\rFrom node            : %s\rReceived file        : %s\r",
                                    formatAddress(bcl->origin).c_str(), printableText(name).c_str());
    // The uplink entry still holds the old name at this point, because receiveBclFile changes it
    // after the report.
    const std::string_view oldName = fieldText(uplink.areasFileName);
    if (fate.kind == ListFate::Kind::tooLarge) {
        text += stringPrintf(
            "Not saved            : larger than %lld MB, set aside as %s\rSending software     : %s\rCreation "
            "time        : %s\rType                 : %s\r",
            static_cast<long long>(kBclFileLimit >> 20), printableText(fate.name).c_str(),
            printableText(bcl->software).c_str(), timeText(bcl->header.created).c_str(),
            std::string(bclListTypeName(bcl->header.listType)).c_str());
        if (!oldName.empty()) text += "Still in use         : " + std::string(oldName) + "\r";
    } else {
        if (!oldName.empty()) text += "Replaces             : " + std::string(oldName) + "\r";
        text += stringPrintf(
            "Saved as             : %s\rSending software     : %s\rCreation time        : %s\rType                 : "
            "%s\rNumber of conferences: %zu\r\r",
            fate.name.c_str(), printableText(bcl->software).c_str(), timeText(bcl->header.created).c_str(),
            std::string(bclListTypeName(bcl->header.listType)).c_str(), fresh.size());
        text += entryLines(*bcl, fresh, longestTag, uplink, oldPath);
    }
    text += "\r";
    addVia(text, cfg.akaList, aka, ViaPlace::atEnd, runName());
    message.text = std::move(text);
    // A report that cannot be written is only logged; the list is still taken.
    if (writeLocalMsg(command.netmail, message, MsgTarget::netmail, MsgWriteMode::final, run.newMsgIdSerial()) < 0)
        logMessage("Can't write the bcl report message", LOG_ALWAYS);
}

void logFileStamp(const std::string& path, const char* label) {
    // When the file's data cannot be read, the name alone is logged. The size and time come from
    // the disk, so a file must be logged before it is deleted.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        logPrintf(LOG_ALWAYS, "%s %s", label, path.c_str());
        return;
    }
    struct tm t {};
    localtime_r(&st.st_mtime, &t);
    logPrintf(LOG_ALWAYS, "%s %s %lu, %04d-%02d-%02d %02d:%02d:%02d", label, path.c_str(),
              static_cast<unsigned long>(st.st_size), t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
              t.tm_sec);
}

bool readWhole(const std::string& path, std::string& bytes) {
    File file;
    if (!file.open(path, kOpenRead)) return false;
    const int64_t size = file.size();
    // The size is tested before the buffer is allocated, as the whole file goes into memory. A
    // negative size counts as a failure.
    if (size < 0 || size > kBclFileLimit) return false;
    bytes.resize(static_cast<size_t>(size));
    return file.readFully(bytes.data(), bytes.size());
}

// 1 when the file was taken, 0 when not.
int receiveBclFile(CommandRun& command, const VerifiedSenders& senders, BclSource source, const std::string& inboundDir,
                   const std::string& name) {
    RunContext& run = command.run;
    ConfigRecord& cfg = run.config;
    const std::string path = joinPath(inboundDir, name);
    BclOpenFailure failure = BclOpenFailure::cannotOpen;
    std::optional<BclFile> bcl = openBclFile(path, &failure);
    // A file that cannot be opened or has an invalid header stays in place under its name; only
    // one with a short header is renamed.
    if (!bcl) {
        // Nothing can make such a file whole: it would be offered again at every toss.
        if (failure == BclOpenFailure::shortHeader) {
            logPrintf(LOG_ALWAYS, "Not processed, %s is shorter than a BCL header", printableText(name).c_str());
            (void)renameAppend(path, ".short_header");
        }
        return 0;
    }
    const std::string origin = formatAddress(bcl->origin);
    const int64_t size = bcl->file.size();
    logPrintf(LOG_ALWAYS, "New BCL file [%s] received from: %s", printableText(name).c_str(), origin.c_str());
    // The pointer leads into the configuration itself, so the new file name set through it below
    // is what writeBackUplinkTable saves. The first matching uplink of the BCL type wins.
    UplinkEntry* uplink = nullptr;
    for (UplinkEntry& u : cfg.uplinks)
        if (u.uplink.zone != 0 && u.areasFileType == kAreasFileBcl && u.uplink == bcl->origin) {
            uplink = &u;
            break;
        }
    // This releases the exclusive handle before the file is renamed or opened again by the report
    // and the copy. The origin and size were taken from it beforehand.
    bcl.reset();
    if (!uplink) {
        logPrintf(LOG_ALWAYS, "Not processed, %s is not a configured uplink of this system", origin.c_str());
        (void)renameAppend(path, ".not_an_uplink");
        return 0;
    }
    // The origin is only a text in the file: it counts when a packet of that uplink came with it and its
    // password was checked.
    if (source == BclSource::inbound && std::find(senders.begin(), senders.end(), uplink->uplink) == senders.end()) {
        logPrintf(LOG_ALWAYS, "Not processed, no packet with a verified password from %s came with it", origin.c_str());
        (void)renameAppend(path, ".not_verified");
        return 0;
    }

    if (size > kBclFileLimit) {
        // The report comes before the rename because it opens the file under its present name, yet
        // it already states the name the file will get. A file of exactly 67108864 bytes is still
        // accepted.
        const std::string setAside = name + ".too_large";
        logPrintf(LOG_ALWAYS, "Not saved, %s is larger than %lld MB", printableText(name).c_str(),
                  static_cast<long long>(kBclFileLimit >> 20));
        if (uplink->bclReportType != 0)
            writeReport(command, path, name, {ListFate::Kind::tooLarge, setAside}, *uplink, {});
        (void)renameAppend(path, ".too_large");
        return 0;
    }

    const std::string_view oldName = fieldText(uplink->areasFileName);
    // A name in use (a list of a run that was stopped before its serial was saved) is never overwritten.
    std::string newName, newPath;
    // Each pass draws a new serial, so a clash moves on to the next name: serial 0x2f gives
    // 0000002f.bcl.
    do {
        newName = stringPrintf("%08x.bcl", run.newMsgIdSerial());
        newPath = joinPath(run.systemDir, newName);
    } while (newName == oldName || isRegularFile(newPath));
    const std::string oldPath = oldName.empty() ? std::string() : joinPath(run.systemDir, std::string(oldName));
    // The report has to be made while both lists exist: it reads the new one from inbound and may
    // compare it with the old one.
    if (uplink->bclReportType != 0)
        writeReport(command, path, name, {ListFate::Kind::saved, newName}, *uplink, oldPath);

    // The new list is whole on disk and named in tolvo.cfg before the old one goes.
    std::string bytes;
    if (!readWhole(path, bytes) || !replaceFileAtomic(newPath, bytes)) {
        logPrintf(LOG_ALWAYS, "* Error moving %s -> %s", path.c_str(), newPath.c_str());
        return 1;
    }
    // oldName is only a view of the uplink's field, which the next line overwrites; restoring the
    // name after a failed save needs this copy.
    const std::string previousName(oldName);
    setFieldText(uplink->areasFileName, newName);
    if (!writeBackUplinkTable(run)) {
        // tolvo.cfg still names the old list: keep it, and drop the new one.
        setFieldText(uplink->areasFileName, previousName);
        (void)deleteFile(newPath);
        logPrintf(LOG_ALWAYS, "* Error moving %s -> %s", path.c_str(), newPath.c_str());
        return 1;
    }
    // An uplink receiving its first list has no old name, and nothing is removed.
    if (!oldPath.empty()) {
        logFileStamp(oldPath, "Replaces:");
        (void)deleteFile(oldPath);
    }
    // The received file is deleted last, so a run that stops before this point still has it in
    // inbound and can take it again.
    logFileStamp(newPath, "Saved as:");
    (void)deleteFile(path);
    return 1;
}

}  // namespace

VerifiedSenders verifiedPacketSenders(const CommandRun& command, const std::string& inboundDir,
                                      std::span<const std::string> names) {
    VerifiedSenders senders;
    for (const std::string& name : names) {
        if (!matchFileMask("*.pkt", name)) continue;
        File file;
        PacketHeader header{};
        // A packet that cannot be opened or is shorter than its header verifies nobody, and the
        // others are still tried.
        if (!file.open(joinPath(inboundDir, name), kOpenRead) || !file.readFully(&header, sizeof header)) continue;
        const FtnAddress origin = decodePacketHeader(header).origin;
        const NodeEntry* node = findNode(command.nodes, origin);
        // Without the test for an empty password, a packet with a blank password field would match
        // a node that has none. Nodes whose password is ignored cannot be verified either.
        if (!node || node->record.packetPwd.size() == 0 || (node->record.options & kNodeIgnorePassword)) continue;
        std::string password(fixedText(std::span<const char>(header.password, sizeof header.password)));
        // Only the packet's password is converted to upper case; the node's is compared as stored.
        for (char& c : password) c = toUpperAscii(c);
        // Several packets from one node add its address more than once, which does not matter
        // because receiveBclFile only looks for its presence.
        if (password == node->record.packetPwd.view()) senders.push_back(origin);
    }
    return senders;
}

unsigned receiveBclFiles(CommandRun& command, const VerifiedSenders& senders, const std::vector<std::string>* names,
                         BclSource source) {
    const ConfigRecord& cfg = command.run.config;
    // An empty local packets path means there is no such directory, so it must not be turned into
    // a path and listed.
    if (source == BclSource::localPackets && cfg.localPktPath[0] == '\0') return 0;
    const std::string inboundDir =
        command.run.directory(source == BclSource::inbound ? cfg.inboundPath : cfg.localPktPath);
    const std::vector<std::string> listed =
        names ? *names : listDirectory(inboundDir, [](std::string_view n) { return matchFileMask("*.bcl", n); });
    unsigned taken = 0;
    // Names handed in by the caller may be of other types, so the mask is tested here as well as
    // in the directory listing.
    for (const std::string& name : listed)
        if (matchFileMask("*.bcl", name))
            taken += static_cast<unsigned>(receiveBclFile(command, senders, source, inboundDir, name));
    if (taken) std::puts("");
    return taken;
}
