/*
 * Hands one finished outgoing packet on to its node: straight into the node's file box, or into a
 * mail bundle announced by a file-attach netmail or a flow file. bundlePacket gives the packet its
 * ready name, takes the busy flag, chooses a bundle, runs the archiver and announces the result,
 * in that order. PacketInProgress carries what a failure after the ready rename must undo. The
 * run's bundle table links the calls: a later packet for the same two addresses joins the bundle
 * recorded there without a second announcement.
 */
#include "transport/bundle_pack.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <unistd.h>

#include "common/aka_lookup.h"
#include "common/ascii_case.h"
#include "common/field_text.h"
#include "common/logging.h"
#include "common/run_state.h"
#include "common/text_compare.h"
#include "common/wildcard.h"
#include "config/archiver_commands.h"
#include "config/config_options.h"
#include "config/config_record.h"
#include "config/directory_setting.h"
#include "config/node_record.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "transport/archive_type.h"
#include "transport/bundle_names.h"
#include "transport/bundle_table.h"
#include "transport/busy_flags.h"
#include "transport/external_program.h"
#include "transport/flow_files.h"
#include "transport/outbound_paths.h"
#include "transport/outgoing_backup.h"

namespace {

// Swaps the last three characters and keeps the dot: "12AB.qqq" with "pkt" becomes "12AB.pkt". The
// path must have at least three characters, or the subtraction wraps; bundlePacket checks this
// before the first call.
std::string withExtension(const std::string& path, std::string_view extension)
{
    return path.substr(0, path.size() - 3) + std::string(extension);
}

bool endsWithNoCase(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && compareNoCase(text.substr(text.size() - tail.size()), tail) == 0;
}

int localWeekDay()
{
    std::tm t{};
    return localTime(timeNow(), t) ? t.tm_wday : 0;
}

struct BundleChoice {
    std::string name;
    bool extendsExisting = false;  // an unsent bundle of this day on disk takes the packet
    bool firstOfDay = false;       // no bundle of this base name and day existed
};

// Picks the bundle name for a new packet: the highest sequence character of this day's
// bundles on disk and in the run's table decides the next one; a flow-file mailer's unsent
// bundle below the size limit is extended instead.
BundleChoice chooseBundleName(const ConfigRecord& cfg, const std::string& bundleDir, const std::string& base,
                              const BundleTable& table)
{
    const bool extended = (cfg.mailOptions & kMailExtBundleNames) != 0;
    const bool flowMailer = isFlowFileMailer(cfg.mailer);
    const uint16_t maxKb = cfg.maxBundleSizeKb;
    // With an eight-character base the stem has 11 characters, as in "0000FFFC.MO", so index 11 of
    // a matching name is its sequence character.
    const std::string stem = base + "." + std::string(bundleDayCode(localWeekDay()));
    const std::string mask = stem + "?";

    char maxChar = kNoSequence;
    std::optional<std::string> reuseName;
    char reuseChar = 0;
    for (const std::string& name : listDirectory(bundleDir, [&](std::string_view n) { return matchWildcard(mask, n); })) {
        const char c = toUpperAscii(name[11]);
        const int64_t size = fileSize(bundleDir + name);
        // Files of any size count here, so a bundle emptied after sending still moves the sequence
        // on: with MO0 and MO3 present the next is MO4.
        if (c > maxChar) maxChar = c;
        // An empty file is taken as already sent and is not extended. The size is cut to whole KB:
        // with a limit of 100, 102399 bytes give 99 and qualify, 102400 give 100 and do not. Of
        // several candidates the highest sequence character wins.
        if (flowMailer && size > 0 && (maxKb == 0 || size / 1024 < maxKb) && c > reuseChar) {
            reuseChar = c;
            reuseName = name;
        }
        // At the last character nextSequenceChar stays put, so the same name is handed out again;
        // removing the emptied file lets that bundle begin anew. Its character has already gone
        // into maxChar.
        if (size == 0 && c == lastSequenceChar(extended)) ::unlink((bundleDir + name).c_str());
    }
    for (const BundleEntry& e : table.entries)
        if (e.name.size() >= 12 && compareNoCaseN(e.name, stem, 11) == 0 && toUpperAscii(e.name[11]) > maxChar)
            maxChar = toUpperAscii(e.name[11]);

    BundleChoice choice;
    if (reuseName) {
        choice.name = *reuseName;
        choice.extendsExisting = true;
        return choice;
    }
    choice.name = stem + nextSequenceChar(maxChar, extended);
    choice.firstOfDay = maxChar == kNoSequence;
    return choice;
}

// One call of bundlePacket from the ready rename on: undoing it on every failure.
class PacketInProgress {
public:
    PacketInProgress(std::string readyPath, std::string backOffPath)
        : readyPath_(std::move(readyPath)), backOffPath_(std::move(backOffPath)) {}

    const std::string& readyPath() const { return readyPath_; }
    BusyFlag& flag() { return flag_; }

    // Gives up the busy flag and puts the packet back under its queued name without overwriting a
    // file already there. A failed rename is logged and leaves the packet under its ready name.
    // The result is 1 so that callers can return it directly.
    int backOff()
    {
        flag_.release();
        if (!renameNoReplace(readyPath_, backOffPath_))
            logPrintf(LOG_ALWAYS, 0, "Cannot rename %s to %s: %s", readyPath_.c_str(), backOffPath_.c_str(),
                      std::strerror(errno));
        std::fputc('\n', stdout);
        return 1;
    }

private:
    std::string readyPath_;
    std::string backOffPath_;
    BusyFlag flag_;
};

// Renames the packet into the node's file box under its ready extension, with no archiver and no
// announcement. When that fails, packetPath changes to the back-off name if the second rename
// worked, so it keeps naming the file that exists.
bool moveToFileBox(const ConfigRecord& cfg, std::string& packetPath, const NodeRecord& node,
                   std::string_view readyExt, std::string_view backOffExt)
{
    const std::string_view name = fileNamePart(packetPath);
    if (name.size() < 3) return false;
    const std::string target = directorySetting(node.fileBox.view()) +
                               std::string(name.substr(0, name.size() - 3)) + std::string(readyExt);
    if (!renameNoReplace(packetPath, target)) {
        const std::string backOff = withExtension(packetPath, backOffExt);
        if (renameNoReplace(packetPath, backOff)) packetPath = backOff;
        return false;
    }
    backupOutgoingFile(cfg, target);
    return true;
}

void logFromTo(const char* format, const FtnAddress& origin, const FtnAddress& destination)
{
    logPrintf(LOG_OUTBOUND, 0, format, formatAddress(origin).c_str(), formatAddress(destination).c_str());
}

}  // namespace

int bundlePacket(const OutboundContext& out, std::string& packetPath, FtnAddress origin, FtnAddress destination,
                 NodeRecord& callerNode)
{
    const ConfigRecord& cfg = out.config;
    const bool isBcl = endsWithNoCase(packetPath, "$$$");
    const std::string_view readyExt = isBcl ? "bcl" : "pkt";
    const std::string_view backOffExt = isBcl ? "$$$" : "qqq";
    if (packetPath.size() < 3) return 1;

    if (!callerNode.fileBox.empty()) return moveToFileBox(cfg, packetPath, callerNode, readyExt, backOffExt) ? 0 : 1;

    PacketInProgress packet(withExtension(packetPath, readyExt), withExtension(packetPath, backOffExt));
    if (!renameNoReplace(packetPath, packet.readyPath())) return 1;
    // Set ahead of time: later failures go through backOff, which restores exactly this name for
    // the caller to find.
    packetPath = withExtension(packetPath, backOffExt);

    NodeRecord* node = &callerNode;
    // Mail routed through a via node is bundled for that node: its address, its record when
    // findNode is set, and our address that matches it take the place of the caller's. The
    // directory, busy flag and bundle name below depend on this.
    if (node->viaNode.zone != 0) {
        const FtnAddress via = node->viaNode;
        destination = via;
        if (out.findNode) node = &out.findNode(via);
        origin = akaAddress(cfg.akaList, matchAka(cfg.akaList, via, node->useAka), true);
    }

    const std::string outbound = directorySetting(fieldText(cfg.outboundPath));
    const bool flowMailer = isFlowFileMailer(cfg.mailer);
    std::string bundleDir = outbound;
    if (flowMailer) {
        const std::optional<std::string> dir =
            nodeOutboundDirectory(outbound, cfg.akaList[0].address.zone, destination, true);
        if (dir) bundleDir = *dir;
        if (!dir) {
            logPrintf(LOG_ALWAYS, 0, "Node %s is on line: cannot compress mail", formatAddress(destination).c_str());
            return packet.backOff();
        }
    }
    const BusySettings busy{cfg.mailer, (cfg.mailOptions & kMailBusyFlags) != 0,
                            directorySetting(fieldText(cfg.semaphorePath)), bundleDir};
    // The flag is taken before the table and the directory are read, so choosing a bundle and
    // writing into it both happen under it.
    if (!acquireBusyFlag(busy, destination, packet.flag())) {
        logPrintf(LOG_ALWAYS, 0, "Node %s is on line: cannot compress mail", formatAddress(destination).c_str());
        return packet.backOff();
    }

    BundleTable& table = bundleTable();
    const bool compressed = node->archiver != kArchiverUnknown;
    uint8_t type = node->archiver;
    std::string bundlePath;
    int tableIndex = -1;
    if (!compressed) {
        bundlePath = bundleDir + std::string(fileNamePart(packet.readyPath()));
    } else {
        for (size_t i = 0; i < table.entries.size(); ++i) {
            const BundleEntry& e = table.entries[i];
            if (!(e.origin == origin) || !(e.destination == destination)) continue;
            // The format found in the file overrides the node's setting, because the packet has to
            // go into the archive as it is: a node set to zip whose open bundle is arj gets the
            // packet added with arj. Codes 254 and 255, unreadable and unknown, rule the entry
            // out.
            const ArchiverType found = detectArchiveType(bundleDir + e.name);
            if (found >= kArchiverUnreadable) continue;
            bundlePath = bundleDir + e.name;
            type = found;
            tableIndex = static_cast<int>(i);
            break;
        }
        if (tableIndex < 0) {
            const BundleNameRule rule{cfg.akaList[0].address, (cfg.mailOptions & kMailNeverUseArcmail) != 0,
                                      (cfg.mailOptions & kMailOutOfZone) != 0, node->capability == kNodeStoneAge};
            const BundleChoice choice =
                chooseBundleName(cfg, bundleDir, bundleBaseName(origin, destination, rule), table);
            bundlePath = bundleDir + choice.name;
            if (choice.firstOfDay) {
                const uint32_t start = static_cast<uint32_t>(runState().startTime);
                node->lastNewBundle = start;
                node->refTime = start;
            }
            if (type > kArchiverJar) {
                logPrintf(LOG_ALWAYS, 0, "Unknown archiving utility listed for node %s",
                          formatAddress(destination).c_str());
                return packet.backOff();
            }
            if (compressionCommand(cfg, type).empty()) {
                logPrintf(LOG_ALWAYS, 0, "Archive compression program for %s method not defined",
                          std::string(archiverName(type)).c_str());
                return packet.backOff();
            }
        }
    }

    backupOutgoingFile(cfg, packet.readyPath());
    const std::string fileBox(node->fileBox.view());
    const std::string_view pre = fieldText(cfg.preArcCmd);
    if (!pre.empty()) runExternalProgram("Pre-Pack", pre, bundlePath, packet.readyPath(), fileBox);
    if (compressed) {
        if (runExternalProgram(archiverName(type), compressionCommand(cfg, type), bundlePath, packet.readyPath(),
                               fileBox) != 0)
            return packet.backOff();
    } else if (bundlePath != packet.readyPath() && !renameNoReplace(packet.readyPath(), bundlePath)) {
        return packet.backOff();
    }
    const std::string_view post = fieldText(cfg.postArcCmd);
    if (!post.empty()) runExternalProgram("Post-Pack", post, bundlePath, packet.readyPath(), fileBox);
    const int64_t size = compressed ? std::max<int64_t>(fileSize(bundlePath), 0) : 0;
    const uint16_t maxKb = cfg.maxBundleSizeKb;
    const bool belowLimit = maxKb == 0 || size / 1024 < maxKb;

    // A bundle from the table was announced when it was entered, so no second netmail or flow line
    // is made. Once it reaches the limit its entry goes, and the next packet for these addresses
    // has its bundle chosen by name again.
    if (tableIndex >= 0) {
        if (!belowLimit) table.entries.erase(table.entries.begin() + tableIndex);
        logFromTo("Mail bundle already going from %s to %s", origin, destination);
        ::unlink(packet.readyPath().c_str());
        return 0;
    }

    if (!flowMailer) {
        if (createFileAttachNetmail(out.writeNetmail, cfg.maxMsgSizeKb, absolutePath(bundlePath), origin,
                                    destination, *node, compressed) != 0)
            return packet.backOff();
    } else {
        if (node->outStatus > kOutStatusDirect) node->outStatus = kOutStatusNone;
        const std::string base = flowBaseName(destination);
        // A flow file already there for the node is preferred; outStatus decides the flavour
        // letter just for a new one.
        const std::string flowPath =
            findFlowFile(bundleDir, base).value_or(bundleDir + base + "." + flowFlavour(node->outStatus) + "lo");
        // Truncating leaves an empty file that keeps its sequence character in use, which
        // chooseBundleName counts on; a loose packet is deleted after sending.
        const FlowAddOutcome added =
            addToFlowFile(flowPath, compressed ? kFlowTruncate : kFlowDelete, absolutePath(bundlePath));
        if (added.result == FlowAddResult::Failed) return packet.backOff();
        logPrintf(LOG_OUTBOUND, 0, "%s %s", added.created ? "Create" : "Update", flowPath.c_str());
        logFromTo(added.result == FlowAddResult::Added ? "Sending new mail from %s to %s"
                                                       : "Mail bundle already going from %s to %s",
                  origin, destination);
    }
    if (compressed) {
        // A bundle is remembered while it has room left. If the table is full, the next packet
        // picks its bundle by name instead.
        if (!table.full() && belowLimit)
            table.entries.push_back({std::string(fileNamePart(bundlePath)), origin, destination});
        ::unlink(packet.readyPath().c_str());
    }
    return 0;
}
