#include "tosser/scan/scan_journal.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "common/text/string_printf.h"
#include "common/text/wildcard.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_records.h"
#include "msgbase/jam/jam_outgoing.h"
#include "msgbase/msg/msg_file_marks.h"
#include "msgbase/msg/netmail_dir.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "tosser/run/command_run.h"
#include "transport/links/link_table.h"

namespace {

// One exported message: the packets it went into at their lengths after it, and where it came from.
struct ScanRecord {
    std::vector<PacketExtent> packets;
    std::vector<TempMsgFile> netmail;
    ScanSource source;
};

struct ScanJournalState {
    int64_t runStart = 0;
    std::vector<ScanRecord> records;
};

// The complete records; a record cut short by the kill is left out (its message was not marked).
ScanJournalState readScanJournal(const std::string& path) {
    ScanJournalState state;
    File file = File::opened(path, kOpenRead);
    const int64_t size = file ? file.size() : -1;
    if (size <= 0 || size > (int64_t{1} << 30)) return state;
    std::string text(static_cast<size_t>(size), '\0');
    if (!file.readFully(text.data(), text.size())) return state;
    ScanRecord pending;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        unsigned long long value = 0;
        int used = 0;
        TempMsgFile temp;
        if (std::sscanf(line.c_str(), "B %llu", &value) == 1) {
            state.runStart = static_cast<int64_t>(value);
        } else if (line.starts_with("T ") && decodeTempMsgFile(line, temp)) {
            pending.netmail.push_back(std::move(temp));
        } else if (std::sscanf(line.c_str(), "P %llu %n", &value, &used) == 1 && used > 0) {
            pending.packets.push_back({line.substr(static_cast<size_t>(used)), static_cast<uint32_t>(value)});
        } else if (std::sscanf(line.c_str(), "J %llu %n", &value, &used) == 1 && used > 0) {
            pending.source = {static_cast<uint32_t>(value), line.substr(static_cast<size_t>(used))};
            state.records.push_back(std::move(pending));
            pending = {};
        } else if (std::sscanf(line.c_str(), "H %llu", &value) == 1) {
            pending.source = {static_cast<uint32_t>(value), {}};
            state.records.push_back(std::move(pending));
            pending = {};
        } else {
            break;  // damaged: what comes after is not trusted
        }
    }
    return state;
}

// Whether the message of a record was marked sent before the kill; a message that cannot be read counts as
// marked, so that its packet keeps it (sent twice rather than lost).
bool wasMarkedSent(CommandRun& command, const ScanSource& source) {
    if (!source.basePath.empty())
        return jamFindOutgoing(command.jam, source.basePath, source.number, OutgoingSearch::thisNumberOnly,
                               *command.run.message) != source.number;
    HudsonHeader header{};
    File file = File::opened(hudsonFileName(command.hudson, kHudsonHeaderName, HudsonFiles::real), kOpenRead);
    if (!file || !file.readFullyAt(&header, sizeof header, int64_t{source.number} * int64_t{sizeof header}))
        return true;
    return (header.msgAttr & (kHudsonUnmovedEchomail | kHudsonUnmovedNetmail)) == 0;
}

bool cantRecover(const std::string& what) {
    logPrintf(LOG_ALWAYS, "Can't recover %s: %s", printableText(what).c_str(), std::strerror(errno));
    return false;
}

}  // namespace

std::string scanJournalPath(const std::string& systemDir) { return systemDir + std::string(kScanJournalName); }

bool ScanJournal::begin() {
    file_ = File::opened(path_, kOpenWrite | kOpenCreate | kOpenTruncate);
    const std::string text = stringPrintf("B %" PRId64 "\n", runStart_);
    return file_ && file_.writeFully(text.data(), text.size());
}

bool ScanJournal::record(PacketOutput& out, const ScanSource& source) {
    if (!flushLinkPackets(out)) return false;
    std::string text;
    // The packets written for this message: the link's current one and those the size limit ended meanwhile.
    std::set<std::string> written;
    for (uint16_t index : out.touched) {
        const OutboundPacket& packet = out.links[index].packet;
        written.insert(packet.currentName);
        for (const FinishedPacket& finished : packet.finished) written.insert(finished.path);
    }
    for (const PacketExtent& extent : pendingPacketExtents(out))
        if (written.count(extent.path)) text += stringPrintf("P %" PRIu32 " ", extent.length) + extent.path + "\n";
    return append(std::move(text), source);
}

bool ScanJournal::recordNetmail(const NetmailDirectory& netmail, const ScanSource& source) {
    std::string text;
    for (const TempMsgFile& temp : pendingTempMsgFiles(netmail)) text += encodeTempMsgFile(temp) + "\n";
    return append(std::move(text), source);
}

bool ScanJournal::append(std::string text, const ScanSource& source) {
    if (!file_) return false;
    text += source.basePath.empty() ? stringPrintf("H %" PRIu32 "\n", source.number)
                                    : stringPrintf("J %" PRIu32 " ", source.number) + source.basePath + "\n";
    // One write: a kill leaves the record whole or cut short, never a later one without an earlier one.
    return file_.writeFully(text.data(), text.size());
}

bool ScanJournal::clear() {
    if (!file_) return true;
    static_cast<void>(file_.close());  // synced as it was written; it goes now
    return deleteFileIfPresent(path_).ok();
}

void recoverScanJournal(CommandRun& command) {
    RunContext& run = command.run;
    const std::string path = scanJournalPath(run.systemDir);
    if (fileSize(path) < 0) return;
    const ScanJournalState state = readScanJournal(path);
    logPrintf(LOG_ALWAYS, "Finishing the packets of an interrupted Scan (%zu messages)", state.records.size());
    // The packets' lengths after the last message that was marked sent; the packets of a last message that was
    // not, which the next Scan exports again.
    std::map<std::string, uint32_t> lengths;
    std::set<std::string> reverted;
    for (size_t i = 0; i < state.records.size(); ++i) {
        const ScanRecord& record = state.records[i];
        const bool undone = i + 1 == state.records.size() && !wasMarkedSent(command, record.source);
        if (!undone)
            for (const TempMsgFile& temp : record.netmail) queueTempMsgFile(command.netmail, temp);
        for (const PacketExtent& packet : record.packets) {
            if (undone)
                reverted.insert(packet.path);
            else
                lengths[packet.path] = packet.length;
        }
    }
    // The netmail of the messages marked sent gets its final name; that of one that was not goes when the netmail
    // scan starts, and the message is exported again.
    bool ok = finishTempMsgs(command.netmail);
    auto end = [&](const std::string& file, uint32_t length) {
        if (endPacketAt(file, length))
            logPrintf(LOG_ALWAYS, "Recovered outbound packet %s (%u bytes)", printableText(file).c_str(), length);
        else
            ok = cantRecover(file);
    };
    for (const std::string& packet : reverted) {
        // The size limit may have ended it and given it its queued name already.
        const std::string file = isRegularFile(packet) ? packet : packetRetryName(packet);
        if (!isRegularFile(file)) continue;
        if (const auto it = lengths.find(packet); it != lengths.end())
            end(file, it->second);
        else if (deleteFile(file))
            logPrintf(LOG_ALWAYS, "Removed uncommitted outbound packet %s", printableText(file).c_str());
        else
            ok = cantRecover(file);
    }
    for (const auto& [packet, length] : lengths)
        if (!reverted.count(packet) && isRegularFile(packet)) end(packet, length);  // else handed over before
    // Packets of the run that hold nothing marked sent (a journal cut before its first line names no run).
    const std::string outbound = run.directory(run.config.outboundPath);
    for (const DirectoryItem& item : state.runStart == 0 ? std::vector<DirectoryItem>{}
                                                         : listDirectoryWithStatus(outbound, [](std::string_view name) {
                                                               return matchFileMask("????????.tmp", name);
                                                           })) {
        const std::string packet = outbound + item.name;
        if (lengths.count(packet) || reverted.count(packet) || !item.statusOk || !S_ISREG(item.status.st_mode) ||
            item.status.st_mtime < state.runStart)
            continue;
        if (deleteFile(packet))
            logPrintf(LOG_ALWAYS, "Removed uncommitted outbound packet %s", printableText(packet).c_str());
        else
            ok = cantRecover(packet);
    }
    if (!ok || !syncDirectory(outbound) || !(deleteFile(path) && syncDirectoryOf(path)))
        fatalPrintf(kExitFileError, "Can't recover the packets of an interrupted Scan: %s", std::strerror(errno));
}
