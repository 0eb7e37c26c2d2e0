/*
 * Takes the areas lists that uplinks send into the system directory, in place of the lists those
 * uplinks had before. verifiedPacketSenders reads packet headers, so it has to run while the
 * packets still lie in the inbound directory; its result decides which inbound lists
 * receiveBclFiles accepts. For an accepted list the order is report, copy, configuration,
 * deletion, because the report reads both the received and the old file and both are gone at the
 * end. The uplink table in the run's configuration is the shared state, changed in memory first
 * and then written back.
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
// The 4096 bytes held back leave room for what follows a cut at 995904: the truncation line and
// the via line.
constexpr size_t kReportLimit = 1000000 - 4096;
// A BCL file is copied whole; one larger than this is not an areas list.
constexpr int64_t kBclFileLimit = int64_t{64} << 20;

// The tag is padded on the right to width so that the descriptions line up: with width 10 the tag
// ABC is followed by seven spaces and the separating one.
std::string reportLine(char mark, size_t width, const BclEntry& e) {
    return stringPrintf("%c %-*s %s\r", mark, static_cast<int>(width), e.tag.c_str(), e.description.c_str());
}

// The entry lines: the changes against the previous list, or every entry.
std::string entryLines(const BclFile& header, std::vector<BclEntry>& fresh, size_t width, const UplinkEntry& uplink,
                       const std::string& oldPath) {
    std::string text;
    if (header.header.listType == kBclUpdate) {
        // An update carries its own changes, so no older list is needed: the removed flag gives
        // '-', an entry without it '+'.
        for (const BclEntry& e : fresh) text += reportLine((e.flags & kBclRemoved) ? '-' : '+', width, e);
        return text;
    }
    // old stays empty for another report type, for an uplink's first list and when the old file
    // cannot be opened; the new list is then printed in full without marks.
    std::optional<BclFile> old;
    if (header.header.listType == kBclFullList && uplink.bclReportType == 1 && !oldPath.empty())
        old = openBclFile(oldPath);
    if (!old) {
        for (const BclEntry& e : fresh) text += reportLine(' ', width, e);
        return text;
    }
    // Reading the old list can raise width further, so the columns fit the tags of both lists.
    std::vector<BclEntry> previous = readBclList(*old, width);
    size_t i = 0, j = 0;
    while (i < previous.size() || j < fresh.size()) {
        // A list that has run out loses the comparison, so the rest of the other one is written as
        // removed or added and neither index passes its end.
        const int order = i == previous.size() ? 1
                          : j == fresh.size()  ? -1
                                               : compareNoCase(previous[i].tag, fresh[j].tag);
        if (order < 0) {
            text += reportLine('-', width, previous[i++]);
        } else if (order > 0) {
            text += reportLine('+', width, fresh[j++]);
        } else {
            // Tags match in any case but descriptions are compared exactly: a change of case gives
            // a '~' line in the description and no line in the tag.
            if (previous[i].description != fresh[j].description) text += reportLine('~', width, fresh[j]);
            ++i, ++j;
        }
    }
    text += text.empty() ? "\rThere are no changes in the listed conferences, compared to the previous list.\r"
                         : "\r- = Conference was removed.\r+ = Conference was added.\r~ = Conference description has "
                           "changed.\r";
    return text;
}

// Opens the received list itself. When that fails there is no report, but the caller goes on and
// still stores the list.
void writeReport(CommandRun& command, const std::string& path, const std::string& name, const std::string& newName,
                 const UplinkEntry& uplink, const std::string& oldPath) {
    RunContext& run = command.run;
    const ConfigRecord& cfg = run.config;
    std::optional<BclFile> bcl = openBclFile(path);
    if (!bcl) return;
    logMessage("Generating bcl report message", LOG_ALWAYS);
    size_t width = 0;
    std::vector<BclEntry> fresh = readBclList(*bcl, width);
    const int aka = matchAka(cfg.akaList, bcl->origin, 0);
    std::unique_ptr<MessageRecord> record;
    // The record is made for at least kReportRecordKb even when the configured maximum is smaller,
    // which kReportLimit relies on. Running out of memory ends the program here, before this
    // uplink's list or table entry is changed.
    try {
        record = std::make_unique<MessageRecord>(std::max<unsigned>(cfg.maxMsgSizeKb, kReportRecordKb));
    } catch (const std::bad_alloc&) {
        fatalExit(kExitResources, "Not enough memory to create bcl report message");
    }
    MessageRecord& message = *record;
    message.fromName.set(("Tolvo " + runName()).substr(0, 35));
    message.toName.set(fieldText(cfg.sysopName));
    message.subject.set("BCL receive report");
    // Both ends are this system's own address, the one matched to the sender, so the report is
    // netmail from the system to itself.
    message.origin = message.destination = akaAddress(cfg.akaList, aka, AkaFallBack::mainAddress);
    message.attribute = kAttrPrivate;
    std::string text = stringPrintf("\rFrom node            : %s\rReceived file        : %s\r",
                                    formatAddress(bcl->origin).c_str(), name.c_str());
    const std::string_view oldName = fieldText(uplink.areasFileName);
    if (!oldName.empty()) text += "Replaces             : " + std::string(oldName) + "\r";
    text += stringPrintf(
        "Saved as             : %s\rSending software     : %s\rCreation time        : %s\rType                 : "
        "%s\rNumber of conferences: %zu\r\r",
        newName.c_str(), bcl->software.c_str(), timeText(bcl->header.created).c_str(),
        std::string(bclListTypeName(bcl->header.listType)).c_str(), fresh.size());
    text += entryLines(*bcl, fresh, width, uplink, oldPath);
    if (text.size() > kReportLimit) {
        // Cuts behind the last CR that is not past the limit, so no entry is left half printed.
        // The heading lines above contain CRs, so one is found.
        text.resize(text.rfind('\r', kReportLimit) + 1);
        text += "\r... list truncated\r";
    }
    text += "\r";
    addVia(text, cfg.akaList, aka, ViaPlace::atEnd, runName());
    message.text = std::move(text);
    if (writeLocalMsg(command.netmail, message, MsgTarget::netmail, MsgWriteMode::final, run.newMsgIdSerial()) < 0)
        logMessage("Can't write the bcl report message", LOG_ALWAYS);
}

// The size and time come from the disk, so this has to be called before the file is deleted. A
// file that cannot be examined is logged by its path alone.
void logFileStamp(const std::string& path, const char* label) {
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

// A short read gives false too, with bytes already resized, so its content counts only after true.
// A file of exactly 64 MiB still passes.
bool readWhole(const std::string& path, std::string& bytes) {
    File file;
    if (!file.open(path, kOpenRead)) return false;
    const int64_t size = file.size();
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
    std::optional<BclFile> bcl = openBclFile(path);
    if (!bcl) return 0;
    const std::string origin = formatAddress(bcl->origin);
    logPrintf(LOG_ALWAYS, "New BCL file [%s] received from: %s", name.c_str(), origin.c_str());
    // Points into the live uplink table, so the new file name set below lands in the configuration
    // that is written back.
    UplinkEntry* uplink = nullptr;
    for (UplinkEntry& u : cfg.uplinks)
        if (u.uplink.zone != 0 && u.areasFileType == kAreasFileBcl && u.uplink == bcl->origin) {
            uplink = &u;
            break;
        }
    // The list is opened exclusively, so this handle has to go before the file is renamed or
    // opened again by writeReport and readWhole.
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

    const std::string_view oldName = fieldText(uplink->areasFileName);
    // A name in use (a list of a run that was stopped before its serial was saved) is never overwritten.
    std::string newName, newPath;
    // Each try draws a new serial, so the loop moves on past a used name: serial 0x1a2b gives
    // 00001a2b.bcl.
    do {
        newName = stringPrintf("%08x.bcl", run.newMsgIdSerial());
        newPath = joinPath(run.systemDir, newName);
    } while (newName == oldName || isRegularFile(newPath));
    // Empty when the uplink had no list yet; the comparison in the report and the deletion at the
    // end both test for that.
    const std::string oldPath = oldName.empty() ? std::string() : joinPath(run.systemDir, std::string(oldName));
    // Needs the received and the old list in place, so it comes before the copy and the deletions.
    if (uplink->bclReportType != 0) writeReport(command, path, name, newName, *uplink, oldPath);

    // The new list is whole on disk and named in tolvo.cfg before the old one goes.
    std::string bytes;
    int error = 0;
    // On failure the received file stays where it is and the table still names the old list.
    if (!readWhole(path, bytes) || !replaceFileAtomic(newPath, bytes, kSharedFileMode, &error)) {
        logPrintf(LOG_ALWAYS, "* Error moving %s -> %s", path.c_str(), newPath.c_str());
        return 1;
    }
    // oldName is a view into the field that setFieldText overwrites next, so its text is copied to
    // be put back if the table cannot be saved.
    const std::string previousName(oldName);
    setFieldText(uplink->areasFileName, newName);
    if (!writeBackUplinkTable(run)) {
        // tolvo.cfg still names the old list: keep it, and drop the new one.
        setFieldText(uplink->areasFileName, previousName);
        (void)deleteFile(newPath);
        logPrintf(LOG_ALWAYS, "* Error moving %s -> %s", path.c_str(), newPath.c_str());
        return 1;
    }
    if (!oldPath.empty()) {
        logFileStamp(oldPath, "Replaces:");
        (void)deleteFile(oldPath);
    }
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
        // Just the header is read; a packet that cannot be opened or is shorter than a header is
        // passed over.
        PacketHeader header{};
        if (!file.open(joinPath(inboundDir, name), kOpenRead) || !file.readFully(&header, sizeof header)) continue;
        const FtnAddress origin = decodePacketHeader(header).origin;
        const NodeEntry* node = findNode(command.nodes, origin);
        // Without a packet password, or with the option to ignore it, nothing was checked, so such
        // a node's packet does not verify its sender. An empty password therefore never counts as
        // a match.
        if (!node || node->record.packetPwd.size() == 0 || (node->record.options & kNodeIgnorePassword)) continue;
        // The text is taken within the bounds of the header field. Only this side is put in upper
        // case, so the comparison relies on the node table holding its passwords that way.
        std::string password(fixedText(std::span<const char>(header.password, sizeof header.password)));
        for (char& c : password) c = toUpperAscii(c);
        if (password == node->record.packetPwd.view()) senders.push_back(origin);
    }
    return senders;
}

unsigned receiveBclFiles(CommandRun& command, const VerifiedSenders& senders, const std::vector<std::string>* names,
                         BclSource source) {
    const ConfigRecord& cfg = command.run.config;
    // An unset path for local packets means there is nothing to look for.
    if (source == BclSource::localPackets && cfg.localPktPath[0] == '\0') return 0;
    const std::string inboundDir =
        command.run.directory(source == BclSource::inbound ? cfg.inboundPath : cfg.localPktPath);
    // The directory is listed in full before the first file is taken, because receiveBclFile
    // renames and deletes files in it.
    const std::vector<std::string> listed =
        names ? *names : listDirectory(inboundDir, [](std::string_view n) { return matchFileMask("*.bcl", n); });
    unsigned taken = 0;
    // Names given by the caller may include other files, so the mask is tested here as well.
    for (const std::string& name : listed)
        if (matchFileMask("*.bcl", name))
            taken += static_cast<unsigned>(receiveBclFile(command, senders, source, inboundDir, name));
    if (taken) std::puts("");
    return taken;
}
