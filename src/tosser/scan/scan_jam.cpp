/*
 * Finds unsent messages in JAM bases, hands those of echo areas to the exporter and marks them
 * sent. The list pass looks up each message echomail.jam names; an entry whose message is not
 * found there selects its base for a second pass, which walks the whole base. Both passes end in
 * JamScan::handle and share one MessageRecord, so each message must be dealt with before the next
 * is read. An error in RunState stops both passes and decides whether the claimed list is deleted
 * or put back.
 */
#include "tosser/scan/scan_jam.h"
#include "common/run/error_state.h"

#include <sys/stat.h>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "common/message/message_lines.h"
#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "common/text/ascii_case.h"
#include "msgbase/handles/base_handles.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_outgoing.h"
#include "msgbase/message_base.h"
#include "tosser/scan/scan_lists.h"

namespace {

std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = toUpperAscii(c);
    return out;
}

// Device and inode number stay the same whatever path leads to the file, since stat follows links.
// A base without a header file has no identity.
std::optional<std::pair<dev_t, ino_t>> headerFileIdentity(std::string_view basePath) {
    struct stat status {};
    if (::stat(jamFileName(basePath, ".jhr").c_str(), &status) != 0) return std::nullopt;
    return std::pair{status.st_dev, status.st_ino};
}

void printLine(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class JamScan {
public:
    // Only references are kept, so the caller's objects must outlive the scan. handles_ gets one
    // slot per base, and "at" must be a position in that same array.
    JamScan(JamBases& jam, RunState& state, const ScanExporter& exporter, const std::function<int()>& commitExport,
            MessageRecord& message, size_t bases)
        : state(state),
          jam_(jam),
          exporter_(exporter),
          commitExport_(commitExport),
          message_(message),
          handles_(bases) {}

    // Exports a found message (echo areas only) and marks it sent. False when the export failed.
    bool handle(size_t at, const JamScanBase& base, uint32_t number) {
        if (base.echoArea) {
            // Exported before it is marked: a kill between the two leaves the message unsent, to
            // be found again, instead of lost.
            if (exporter_(message_, 0, base.areaIndex, number) != 0) {
                state.errorState = ErrorState::scanHandling;
                return false;
            }
            // The export put the packet's "AREA:" line in front; the base keeps the text without it.
            if (message_.text.starts_with("AREA:")) deleteFirstLine(message_.text, 0);
        }
        MessageBase* handle = this->base(at, base);
        const bool marked = handle != nullptr && handle->mark(number, MessageMark::sent, &message_).ok();
        // A failed mark is only logged here; without a commitExport_ the message still counts as
        // handled.
        if (!marked) logPrintf(LOG_ALWAYS, "Can't mark message #%u in JAM base %s as sent", number, base.path.c_str());
        if (base.echoArea && commitExport_) {
            // A mark that failed part way may have marked it all the same: then it is sent. Still waiting, its
            // export stays uncommitted and the packets are cut back to the messages before it.
            const bool waiting =
                !marked && (handle == nullptr || handle->read(number, ReadPart::outgoing, message_).ok());
            // The commit runs only when the message is no longer waiting. The read above reuses
            // message_, so the exported text may be gone by now.
            if (waiting || commitExport_() != 0) {
                state.errorState = ErrorState::scanHandling;
                return false;
            }
        }
        ++count_;
        return true;
    }

    // Every local unsent message of the base, in number order.
    void scanBase(size_t at, const JamScanBase& base) {
        logPrintf(LOG_ALWAYS, "Scanning JAM area %zu: %s", base.areaIndex, base.tag.c_str());
        MessageBase* handle = this->base(at, base);
        // The last number goes in and the next one comes out; a failed step or number 0 ends the
        // walk. A message that cannot be read as outgoing is passed over, while a failed export
        // ends the loop.
        for (uint32_t number = 0; handle != nullptr && state.errorState == ErrorState::none;) {
            if (!handle->next(number, number).ok() || number == 0) break;
            if (handle->read(number, ReadPart::outgoing, message_).ok() && !this->handle(at, base, number)) break;
        }
    }

    unsigned count() const { return count_; }

private:
    // The base's handle, opened on first use; none when the base cannot be opened (nothing is found there then).
    MessageBase* base(size_t at, const JamScanBase& base) {
        // A reference to the slot, so that an opened handle stays for later calls. A slot still
        // empty after a failed open is tried again next time.
        std::unique_ptr<MessageBase>& handle = handles_[at];
        if (!handle) {
            BaseStatus status;
            handle = openJamHandle({BaseKind::jam, base.path, 0}, jam_, HandleAccess::readWrite, status);
        }
        return handle.get();
    }

    RunState& state;
    JamBases& jam_;
    const ScanExporter& exporter_;
    const std::function<int()>& commitExport_;
    MessageRecord& message_;
    std::vector<std::unique_ptr<MessageBase>> handles_;
    unsigned count_ = 0;
};

}  // namespace

JamPathIndex::JamPathIndex(std::span<const JamScanBase> bases) : bases_(bases) {
    for (size_t i = 0; i < bases.size(); ++i) {
        // try_emplace keeps the first position of equal keys. With "/m/Gen" at 0 and "/M/GEN" at
        // 1, both are found exactly, but "/m/gen" folds to "/M/GEN" and gives 0.
        exact_.try_emplace(bases[i].path, i);
        folded_.try_emplace(folded(bases[i].path), i);
    }
}

long JamPathIndex::find(std::string_view path) {
    if (auto it = exact_.find(std::string(path)); it != exact_.end()) return static_cast<long>(it->second);
    if (auto it = folded_.find(folded(path)); it != folded_.end()) return static_cast<long>(it->second);
    const auto identity = headerFileIdentity(path);
    if (!identity) return -1;
    if (!filesIndexed_) {
        // Set even if no base has a header file, so the bases are examined once at most.
        filesIndexed_ = true;
        for (size_t i = 0; i < bases_.size(); ++i)
            if (const auto id = headerFileIdentity(bases_[i].path)) files_.try_emplace(*id, i);
    }
    if (auto it = files_.find(*identity); it != files_.end()) return static_cast<long>(it->second);
    return -1;
}

unsigned scanJamBases(JamBases& jam, RunState& state, std::span<const JamScanBase> bases, const JamScanOptions& options,
                      const ScanExporter& exporter, MessageRecord& message) {
    bool anyEchoArea = false;
    for (const JamScanBase& base : bases) anyEchoArea = anyEchoArea || base.echoArea;
    // Returns before the list is claimed, so its entries stay for a later run.
    if (!anyEchoArea) return 0;
    printLine("Scanning JAM message bases for outgoing messages...");

    JamScan scan(jam, state, exporter, options.commitExport, message, bases.size());
    std::vector<bool> selected(bases.size(), false);
    bool missed = false;
    // Stays not present when scanAll skips the claim, which keeps finishScanList from being called
    // below.
    ClaimedList list;
    if (!options.scanAll) {
        list = claimScanList(options.listDir, kEchomailJamName, ScanListKind::text);
        JamPathIndex index(bases);
        for (const JamListEntry& entry : parseEchomailJam(list.contents)) {
            if (state.errorState != ErrorState::none) break;
            const long at = index.find(entry.path);
            // Paths of no known base are dropped. A selected base needs no more lookups: if "A 5"
            // is not found, a following "A 6" is left to the scan of A.
            if (at < 0 || selected[static_cast<size_t>(at)]) continue;
            const JamScanBase& base = bases[static_cast<size_t>(at)];
            // Number 0 names no message (the search would start at the first one).
            if (entry.number != 0 && jamFindOutgoing(jam, base.path, entry.number, OutgoingSearch::thisNumberOnly,
                                                     message) == entry.number) {
                // The lookup was given the same record that the scan holds, so handle exports it
                // without another read.
                if (!scan.handle(static_cast<size_t>(at), base, entry.number)) break;
            } else {
                // A message already marked sent also lands here, so a list naming it twice causes
                // a rescan of its base.
                selected[static_cast<size_t>(at)] = true;
                missed = true;
            }
        }
    }
    if (state.errorState == ErrorState::none && (options.scanAll || missed)) {
        if (options.scanAll)
            printLine("Rescanning all JAM areas");
        else
            std::fputs("Rescanning selected JAM areas\n", stdout);
        // With scanAll only echo areas are walked; a base selected by the list is walked even if
        // it is none, and its messages are then only marked sent.
        for (size_t i = 0; i < bases.size() && state.errorState == ErrorState::none; ++i)
            if (options.scanAll ? bases[i].echoArea : selected[i]) scan.scanBase(i, bases[i]);
    }
    // After an error the whole list goes back, including entries already handled; the next run no
    // longer finds those outgoing and rescans their bases.
    if (list.present) finishScanList(list, state.errorState == ErrorState::none, ScanListKind::text);
    printScanResult(scan.count());
    return scan.count();
}
