#include "transport/bundles/bundle_pack.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>

#include "common/address/aka_lookup.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "common/text/ascii_case.h"
#include "common/text/field_text.h"
#include "common/text/printable_text.h"
#include "common/text/text_compare.h"
#include "common/text/wildcard.h"
#include "config/archiver_commands.h"
#include "config/config_options.h"
#include "config/config_record.h"
#include "config/directory_setting.h"
#include "config/records/node_record.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "transport/bundles/archive_type.h"
#include "transport/bundles/archiver_jobs.h"
#include "transport/bundles/bundle_handover.h"
#include "transport/bundles/bundle_names.h"
#include "transport/bundles/bundle_table.h"
#include "transport/bundles/busy_flags.h"
#include "transport/bundles/external_program.h"
#include "transport/bundles/flow_files.h"
#include "transport/bundles/outbound_paths.h"
#include "transport/bundles/outgoing_backup.h"
#include "transport/bundles/zip/builtin_pack.h"
#include "transport/bundles/zip/zip_directory.h"

namespace {

// Cuts exactly three characters, so "12AB.pkt" with "qqq" becomes "12AB.qqq". A shorter path would
// make the subtraction wrap; bundlePacket turns such paths away first.
std::string withExtension(const std::string& path, std::string_view extension) {
    return path.substr(0, path.size() - 3) + std::string(extension);
}

bool endsWithNoCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && compareNoCase(text.substr(text.size() - tail.size()), tail) == 0;
}

int localWeekDay() {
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
                              const BundleTable& table) {
    const bool extended = (cfg.mailOptions & kMailExtBundleNames) != 0;
    const bool flowMailer = isFlowFileMailer(cfg.mailer);
    const uint16_t maxKb = cfg.maxBundleSizeKb;
    // An eight-character base, the dot and two letters make 11 characters, for example
    // "0000FFFC.MO"; index 11 is then the sequence character.
    const std::string stem = base + "." + std::string(bundleDayCode(localWeekDay()));
    const std::string mask = stem + "?";

    char maxChar = kNoSequence;
    std::optional<std::string> reuseName;
    char reuseChar = 0;
    for (const std::string& name :
         listDirectory(bundleDir, [&](std::string_view n) { return matchWildcard(mask, n); })) {
        const char c = toUpperAscii(name[11]);
        const int64_t size = fileSize(bundleDir + name);
        if (c > maxChar) maxChar = c;
        // Empty means sent, so such a file is not extended. Whole KB are compared: under a limit
        // of 50, 51199 bytes count as 49 and fit, 51200 count as 50 and do not. The highest
        // fitting sequence character wins.
        if (flowMailer && size > 0 && (maxKb == 0 || size / 1024 < maxKb) && c > reuseChar) {
            reuseChar = c;
            reuseName = name;
        }
        // The last sequence character is given out repeatedly, so its emptied file is cleared for
        // the next bundle. maxChar was raised above, so the sequence does not start over at '0'.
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

// One call of bundlePacket: undoing it on every failure. Until it has its ready name the packet keeps its
// queued (back-off) name; from then on its hand-over note says where it goes.
class PacketInProgress {
public:
    PacketInProgress(std::string readyPath, std::string backOffPath)
        : readyPath_(std::move(readyPath)), backOffPath_(std::move(backOffPath)) {}

    const std::string& readyPath() const { return readyPath_; }
    BusyFlag& flag() { return flag_; }

    // The note first, then the rename: a kill at any point leaves the packet queued or noted.
    void setQueued(std::string queuedPath) { queuedPath_ = std::move(queuedPath); }

    bool makeReady(const HandOverNote& note) {
        const std::string& queuedPath = queuedPath_;
        if (!writeHandOverNote(note)) {
            logPrintf(LOG_ALWAYS, "Cannot write %s: %s", handOverNotePath(readyPath_).c_str(), std::strerror(errno));
            return false;
        }
        if (const Status renamed = renameNoReplace(queuedPath, readyPath_); !renamed) {
            logPrintf(LOG_ALWAYS, "Cannot rename %s to %s: %s", queuedPath.c_str(), readyPath_.c_str(),
                      renamed.reason().c_str());
            removeHandOverNote(readyPath_);
            return false;
        }
        ready_ = true;
        return true;
    }
    void resumeReady() { ready_ = true; }

    int backOff() {
        flag_.release();
        if (ready_) {
            if (const Status renamed = renameNoReplace(readyPath_, backOffPath_))
                removeHandOverNote(readyPath_);
            else
                logPrintf(LOG_ALWAYS, "Cannot rename %s to %s: %s", readyPath_.c_str(), backOffPath_.c_str(),
                          renamed.reason().c_str());
        } else if (!queuedPath_.empty() && queuedPath_ != backOffPath_) {
            if (const Status renamed = renameNoReplace(queuedPath_, backOffPath_); !renamed)
                logPrintf(LOG_ALWAYS, "Cannot rename %s to %s: %s", queuedPath_.c_str(), backOffPath_.c_str(),
                          renamed.reason().c_str());
        }
        std::fputc('\n', stdout);
        return 1;
    }

    // The packet is in its bundle already, which is not announced yet: the note finishes that next time.
    int keepForNextRun() {
        // The note stays in place, and so does the packet if it is still there. Returning 1
        // reports the hand-over as not done.
        flag_.release();
        logPrintf(LOG_ALWAYS, "Hand-over of %s is finished by the next run", readyPath_.c_str());
        std::fputc('\n', stdout);
        return 1;
    }

    void finished() { removeHandOverNote(readyPath_); }

private:
    std::string readyPath_;
    std::string backOffPath_;
    std::string queuedPath_;  // the name it had when handed to us
    BusyFlag flag_;
    bool ready_ = false;
};

bool moveToFileBox(const ConfigRecord& cfg, std::string& packetPath, const NodeRecord& node, std::string_view readyExt,
                   std::string_view backOffExt) {
    const std::string_view name = fileNamePart(packetPath);
    if (name.size() < 3) return false;
    const std::string target =
        directorySetting(node.fileBox.view()) + std::string(name.substr(0, name.size() - 3)) + std::string(readyExt);
    if (!renameNoReplace(packetPath, target)) {
        const std::string backOff = withExtension(packetPath, backOffExt);
        if (renameNoReplace(packetPath, backOff)) packetPath = backOff;
        return false;
    }
    static_cast<void>(backupOutgoingFile(cfg, target));  // a copy only, and logged
    return true;
}

void logFromTo(const char* format, const FtnAddress& origin, const FtnAddress& destination) {
    logPrintf(LOG_OUTBOUND, format, formatAddress(origin).c_str(), formatAddress(destination).c_str());
}

}  // namespace

namespace {

// One packet from its ready name on, while its bundle is made: what the end of the work needs.
struct BundleWork {
    BundleWork(const OutboundContext& out, std::string readyPath, std::string backOffPath)
        : out(out), packet(std::move(readyPath), std::move(backOffPath)) {}

    // Held by reference while a job runs, so the context must outlive the jobs that carry this
    // work.
    const OutboundContext& out;
    PacketInProgress packet;
    // Points at a record owned elsewhere, which must stay in place until finishBundle has used it.
    NodeRecord* node = nullptr;
    FtnAddress origin, destination;
    std::string bundleDir;
    std::string bundlePath;
    bool compressed = false;
    bool flowMailer = false;
    bool extendsTableEntry = false;  // the run's table named the bundle
    bool resumed = false;            // finishing a hand-over a killed run began
    BundleDone done;
};

int reportDone(const BundleDone& done, int result) {
    if (done) done(result);
    return result;
}

int endWith(BundleWork& work, int result) { return reportDone(work.done, result); }

int announceFailed(BundleWork& work) {
    // A packet file still on disk can be queued again. Once it is gone, its mail is in the bundle
    // and cannot be packed anew from here, so the note is kept and the next run repeats the
    // announcement.
    return fileSize(work.packet.readyPath()) >= 0 ? work.packet.backOff() : work.packet.keepForNextRun();
}

int announced(BundleWork& work) {
    work.packet.finished();
    return endWith(work, 0);
}

// After the archiver (or the rename of a loose packet): the announcement and the table.
int finishBundle(BundleWork& work, int archiverResult) {
    const ConfigRecord& cfg = work.out.config;
    NodeRecord* node = work.node;
    const std::string& bundlePath = work.bundlePath;
    if (archiverResult != 0) return endWith(work, work.packet.backOff());
    // The mailer's group reads the bundles as it reads our packets.
    if (work.compressed)
        if (const Status shared = giveSharedMode(bundlePath); !shared)
            logPrintf(LOG_ALWAYS, "Can't set the mode of %s: %s", printableText(bundlePath).c_str(),
                      shared.reason().c_str());
    const std::string fileBox(node->fileBox.view());
    const std::string_view post = fieldText(cfg.postArcCmd);
    if (!post.empty() && !work.resumed)
        static_cast<void>(
            runExternalProgram("Post-Pack", post, bundlePath, work.packet.readyPath(), fileBox));  // logged
    // In its bundle now: from here on only the announcement is left, which the note can finish.
    if (work.compressed) ::unlink(work.packet.readyPath().c_str());
    const int64_t size = work.compressed ? std::max<int64_t>(fileSize(bundlePath), 0) : 0;
    const uint16_t maxKb = cfg.maxBundleSizeKb;
    const bool belowLimit = maxKb == 0 || size / 1024 < maxKb;

    BundleTable& table = work.out.bundles;
    if (work.extendsTableEntry) {
        // Found again by name: other bundles' ends may have changed the table meanwhile.
        const std::string_view name = fileNamePart(bundlePath);
        auto it = std::find_if(table.entries.begin(), table.entries.end(), [&](const BundleEntry& e) {
            return e.name == name && e.origin == work.origin && e.destination == work.destination;
        });
        if (!belowLimit && it != table.entries.end()) table.entries.erase(it);
        logFromTo("Mail bundle already going from %s to %s", work.origin, work.destination);
        return announced(work);
    }

    if (!work.flowMailer) {
        if (createFileAttachNetmail(work.out.writeNetmail, cfg.maxMsgSizeKb, absolutePath(bundlePath), work.origin,
                                    work.destination, *node, work.compressed) != 0)
            return endWith(work, announceFailed(work));
    } else {
        if (node->outStatus > kOutStatusDirect) node->outStatus = kOutStatusNone;
        const std::string& bundleDir = work.bundleDir;
        const std::string base = flowBaseName(work.destination);
        const std::string flowPath =
            findFlowFile(bundleDir, base).value_or(bundleDir + base + "." + flowFlavour(node->outStatus) + "lo");
        const FlowAddOutcome added =
            addToFlowFile(flowPath, work.compressed ? kFlowTruncate : kFlowDelete, absolutePath(bundlePath));
        if (added.result == FlowAddResult::Failed) return endWith(work, announceFailed(work));
        logPrintf(LOG_OUTBOUND, "%s %s", added.created ? "Create" : "Update", flowPath.c_str());
        logFromTo(added.result == FlowAddResult::Added ? "Sending new mail from %s to %s"
                                                       : "Mail bundle already going from %s to %s",
                  work.origin, work.destination);
    }
    if (work.compressed && !table.full() && belowLimit)
        table.entries.push_back({std::string(fileNamePart(bundlePath)), work.origin, work.destination});
    return announced(work);
}

// The prefix keeps node keys apart from bundle paths, as both kinds go into the same key list of a
// run.
std::string nodeKey(const FtnAddress& destination) { return "node " + formatAddress(destination); }

}  // namespace

int bundlePacket(const OutboundContext& out, std::string& packetPath, FtnAddress origin, FtnAddress destination,
                 NodeRecord& callerNode, BundleDone done) {
    const ConfigRecord& cfg = out.config;
    const bool isBcl = endsWithNoCase(packetPath, "$$$");
    const std::string_view readyExt = isBcl ? "bcl" : "pkt";
    const std::string_view backOffExt = isBcl ? "$$$" : "qqq";
    if (packetPath.size() < 3) return reportDone(done, 1);

    if (!callerNode.fileBox.empty())
        return reportDone(done, moveToFileBox(cfg, packetPath, callerNode, readyExt, backOffExt) ? 0 : 1);

    auto work =
        std::make_shared<BundleWork>(out, withExtension(packetPath, readyExt), withExtension(packetPath, backOffExt));
    work->done = std::move(done);
    PacketInProgress& packet = work->packet;
    packet.setQueued(packetPath);
    packetPath = withExtension(packetPath, backOffExt);

    NodeRecord* node = &callerNode;
    if (node->viaNode.zone != 0) {
        const FtnAddress via = node->viaNode;
        destination = via;
        if (out.findNode) node = &out.findNode(via);
        origin = akaAddress(cfg.akaList, matchAka(cfg.akaList, via, node->useAka), AkaFallBack::mainAddress);
    }
    work->node = node;
    work->origin = origin;
    work->destination = destination;
    // A bundle still being made for the node holds its flag and decides the next bundle's name.
    if (out.jobs) out.jobs->waitFor(nodeKey(destination));

    const std::string outbound = directorySetting(fieldText(cfg.outboundPath));
    work->flowMailer = isFlowFileMailer(cfg.mailer);
    std::string& bundleDir = work->bundleDir;
    bundleDir = outbound;
    if (work->flowMailer) {
        const std::optional<std::string> dir =
            nodeOutboundDirectory(outbound, cfg.akaList[0].address.zone, destination, MissingDirectories::create);
        if (dir) bundleDir = *dir;
        if (!dir) {
            logPrintf(LOG_ALWAYS, "Node %s is on line: cannot compress mail", formatAddress(destination).c_str());
            return endWith(*work, packet.backOff());
        }
    }
    const BusySettings busy{cfg.mailer, (cfg.mailOptions & kMailBusyFlags) != 0,
                            directorySetting(fieldText(cfg.semaphorePath)), bundleDir};
    if (!acquireBusyFlag(busy, destination, packet.flag())) {
        logPrintf(LOG_ALWAYS, "Node %s is on line: cannot compress mail", formatAddress(destination).c_str());
        return endWith(*work, packet.backOff());
    }

    BundleTable& table = out.bundles;
    work->compressed = node->archiver != kArchiverUnknown;
    uint8_t type = node->archiver;
    std::string& bundlePath = work->bundlePath;
    if (!work->compressed) {
        bundlePath = bundleDir + std::string(fileNamePart(packet.readyPath()));
    } else {
        const BundleNameRule rule{cfg.akaList[0].address, (cfg.mailOptions & kMailNeverUseArcmail) != 0,
                                  (cfg.mailOptions & kMailOutOfZone) != 0, node->capability == kNodeStoneAge};
        BundleChoice choice;
        for (;;) {
            work->extendsTableEntry = false;
            for (const BundleEntry& e : table.entries) {
                if (!(e.origin == origin) || !(e.destination == destination)) continue;
                const ArchiverType found = detectArchiveType(bundleDir + e.name);
                if (found >= kArchiverUnreadable) continue;
                bundlePath = bundleDir + e.name;
                type = found;
                work->extendsTableEntry = true;
                break;
            }
            if (!work->extendsTableEntry) {
                choice = chooseBundleName(cfg, bundleDir, bundleBaseName(origin, destination, rule), table);
                bundlePath = bundleDir + choice.name;
            }
            // Another node's bundle of the same name still being made: its end names the next one.
            if (!out.jobs || !out.jobs->holds(bundlePath)) break;
            out.jobs->waitFor(bundlePath);
        }
        if (!work->extendsTableEntry) {
            if (choice.firstOfDay) {
                const uint32_t start = static_cast<uint32_t>(out.runStart);
                node->lastNewBundle = start;
                node->refTime = start;
            }
            if (type > kArchiverJar) {
                logPrintf(LOG_ALWAYS, "Unknown archiving utility listed for node %s",
                          formatAddress(destination).c_str());
                return endWith(*work, packet.backOff());
            }
            if (compressionCommand(cfg, type).empty()) {
                logPrintf(LOG_ALWAYS, "Archive compression program for %s method not defined",
                          std::string(archiverName(type)).c_str());
                return endWith(*work, packet.backOff());
            }
        }
    }

    const HandOverNote note{packet.readyPath(),
                            bundlePath,
                            bundleDir,
                            origin,
                            destination,
                            type,
                            work->compressed ? BundleKind::compressed : BundleKind::loose,
                            work->extendsTableEntry ? Announcement::alreadyMade : Announcement::needed,
                            work->compressed && fileSize(bundlePath) < 0 ? BundleStart::fresh : BundleStart::existing};
    if (!packet.makeReady(note)) return endWith(*work, packet.backOff());
    static_cast<void>(backupOutgoingFile(cfg, packet.readyPath()));  // a copy only, and logged
    const std::string fileBox(node->fileBox.view());
    const std::string_view pre = fieldText(cfg.preArcCmd);
    if (!pre.empty())
        static_cast<void>(runExternalProgram("Pre-Pack", pre, bundlePath, packet.readyPath(), fileBox));  // logged
    if (!work->compressed) {
        const bool moved = bundlePath == packet.readyPath() || renameNoReplace(packet.readyPath(), bundlePath);
        return finishBundle(*work, moved ? 0 : 1);
    }
    const std::string_view name = archiverName(type);
    if (packsBuiltIn(cfg, type)) {
        ArchiverTask task = [type, bundlePath, readyPath = packet.readyPath()] {
            return packBuiltIn(type, bundlePath, readyPath);
        };
        if (!out.jobs) return finishBundle(*work, builtInPackResult(task()));
        out.jobs->start({std::string(name), {}, {nodeKey(destination), bundlePath}, std::move(task)},
                        [work](int result) { finishBundle(*work, result); });
        return 0;
    }
    std::vector<std::string> args =
        externalProgramArguments(name, compressionCommand(cfg, type), bundlePath, packet.readyPath(), fileBox);
    if (args.empty()) return endWith(*work, packet.backOff());
    if (!out.jobs) return finishBundle(*work, runAnnouncedProgram(name, args));
    out.jobs->start({std::string(name), std::move(args), {nodeKey(destination), bundlePath}, {}},
                    [work](int result) { finishBundle(*work, result); });
    return 0;
}

namespace {

// What a killed archiver leaves beside the bundle: zip's temporary "zi" files.
std::vector<std::string> archiverLeftovers(const std::string& bundleDir) {
    std::vector<std::string> paths;
    // Names of eight characters such as "zi3kQ9xZ" match; a dot, another length or anything but a
    // regular file does not.
    for (const DirectoryItem& item : listDirectoryWithStatus(bundleDir, [](std::string_view n) {
             return n.size() == 8 && matchFileMask("zi*", n) && n.find('.') == std::string_view::npos;
         }))
        if (item.statusOk && S_ISREG(item.status.st_mode)) paths.push_back(bundleDir + item.name);
    return paths;
}

// zip removes the bundle before it renames its finished copy into place: killed in between, only that copy holds
// the bundle. Finished: it ends with the zip directory, which names the packet.
bool isFinishedZipWith(const std::string& path, std::string_view member) {
    const std::optional<std::string> directory = finishedZipDirectory(path);
    return directory && directory->find(member) != std::string::npos;
}

void removeArchiverLeftovers(const std::vector<std::string>& leftovers) {
    for (const std::string& path : leftovers)
        if (deleteFile(path)) logPrintf(LOG_ALWAYS, "Removed archiver's leftover %s", path.c_str());
}

// One hand-over a killed run began: into the bundle its note names (an archiver replaces a member of the same
// name, so adding the packet again cannot double it), then announced.
void finishHandOver(const OutboundContext& out, const HandOverNote& note) {
    const ConfigRecord& cfg = out.config;
    const bool isBcl = endsWithNoCase(note.readyPath, "bcl");
    BundleWork work(out, note.readyPath, withExtension(note.readyPath, isBcl ? "$$$" : "qqq"));
    PacketInProgress& packet = work.packet;
    const bool packetThere = fileSize(note.readyPath) >= 0;
    const bool stillQueued = fileSize(withExtension(note.readyPath, isBcl ? "$$$" : "qqq")) >= 0 ||
                             fileSize(withExtension(note.readyPath, isBcl ? "$$$" : "QQQ")) >= 0;
    if (!packetThere && stillQueued) {
        packet.finished();  // killed before the ready rename: the packet is still queued
        return;
    }
    packet.resumeReady();
    FtnAddress lookup = note.destination;
    fromFakenet(cfg.akaList, lookup);
    work.node = &out.findNode(lookup);
    work.origin = note.origin;
    work.destination = note.destination;
    work.bundleDir = note.bundleDir;
    work.bundlePath = note.bundlePath;
    work.compressed = note.kind == BundleKind::compressed;
    work.flowMailer = isFlowFileMailer(cfg.mailer);
    work.extendsTableEntry = note.announcement == Announcement::alreadyMade;
    work.resumed = true;
    if (!packetThere && fileSize(note.bundlePath) < 0) {
        packet.finished();  // bundled and gone: the mailer sent it
        return;
    }
    logPrintf(LOG_ALWAYS, "Finishing the hand-over of %s to %s", note.readyPath.c_str(), note.bundlePath.c_str());
    const BusySettings busy{cfg.mailer, (cfg.mailOptions & kMailBusyFlags) != 0,
                            directorySetting(fieldText(cfg.semaphorePath)), note.bundleDir};
    if (!acquireBusyFlag(busy, note.destination, packet.flag())) {
        logPrintf(LOG_ALWAYS, "Node %s is on line: cannot compress mail", formatAddress(note.destination).c_str());
        packet.keepForNextRun();
        return;
    }
    if (!packetThere) {
        finishBundle(work, 0);
        return;
    }
    if (!work.compressed) {
        const bool moved = note.bundlePath == note.readyPath || renameNoReplace(note.readyPath, note.bundlePath);
        finishBundle(work, moved ? 0 : 1);
        return;
    }
    // A new bundle whose packet is still here was never announced: what has its name is the killed archiver's
    // unfinished work (zip, making a new archive, first creates it empty to see that it may), which the archiver
    // would take for a broken archive; it makes the bundle again from the packet.
    if (note.start == BundleStart::fresh && fileSize(note.bundlePath) >= 0) {
        if (const Status removed = deleteFile(note.bundlePath))
            logPrintf(LOG_ALWAYS, "Removed %s that the interrupted archiver left unfinished", note.bundlePath.c_str());
        else  // the archiver fails on it and the packet goes into another bundle
            logPrintf(LOG_ALWAYS, "Cannot remove %s: %s", note.bundlePath.c_str(), removed.reason().c_str());
    }
    if (packsBuiltIn(cfg, note.archiver)) {
        finishBundle(work, builtInPackResult(packBuiltIn(note.archiver, note.bundlePath, note.readyPath)));
        return;
    }
    const std::string_view name = archiverName(note.archiver);
    const std::string_view command = compressionCommand(cfg, note.archiver);
    const std::vector<std::string> args = command.empty()
                                              ? std::vector<std::string>{}
                                              : externalProgramArguments(name, command, note.bundlePath, note.readyPath,
                                                                         std::string(work.node->fileBox.view()));
    finishBundle(work, args.empty() ? 1 : runAnnouncedProgram(name, args));
}

}  // namespace

void finishInterruptedHandOvers(const OutboundContext& out) {
    const std::string outbound = directorySetting(fieldText(out.config.outboundPath));
    const std::string mask = "*" + std::string(kHandOverExtension);
    std::vector<HandOverNote> notes;
    for (const std::string& name :
         listDirectory(outbound, [&](std::string_view n) { return matchFileMask(mask, n); })) {
        const std::string notePath = outbound + name;
        std::optional<HandOverNote> note = readHandOverNote(notePath);
        if (!note) {
            // Cut short: its packet was never renamed, it is still queued.
            logPrintf(LOG_ALWAYS, "Removed unfinished hand-over note %s", notePath.c_str());
            static_cast<void>(deleteFile(notePath));  // else found again the next time
            continue;
        }
        notes.push_back(std::move(*note));
    }
    // A bundle that a killed zip removed gets its finished copy back first; then the archivers' leftovers go.
    std::map<std::string, std::vector<std::string>> leftovers;  // by bundle directory
    for (const HandOverNote& note : notes) {
        if (note.kind != BundleKind::compressed) continue;
        auto found = leftovers.find(note.bundleDir);
        if (found == leftovers.end())
            found = leftovers.emplace(note.bundleDir, archiverLeftovers(note.bundleDir)).first;
        if (fileSize(note.bundlePath) >= 0) continue;
        std::vector<std::string>& paths = found->second;
        const auto copy = std::find_if(paths.begin(), paths.end(), [&](const std::string& path) {
            return isFinishedZipWith(path, fileNamePart(note.readyPath));
        });
        if (copy == paths.end() || !renameNoReplace(*copy, note.bundlePath)) continue;
        logPrintf(LOG_ALWAYS, "Put back %s from the finished copy of the interrupted archiver",
                  note.bundlePath.c_str());
        paths.erase(copy);
    }
    for (const auto& [dir, paths] : leftovers) removeArchiverLeftovers(paths);
    for (const HandOverNote& note : notes) finishHandOver(out, note);
}
