/*
 * Finds outgoing Hudson messages and passes each to the exporter, first through the lists of
 * record numbers and, when these prove unreliable, through the whole base. One miss in a list is
 * enough to cause the full scan, while a list that is absent counts as no miss. The message buffer
 * is shared: a read fills it and the exporter works on it before the next read. An export failure
 * sets the error state, which stops both kinds of scan.
 */
#include "tosser/scan/scan_hudson.h"
#include "common/run/error_state.h"

#include <cstdio>

#include "common/message/message_record.h"
#include "common/run/run_state.h"
#include "config/records/netmail_board.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_reader.h"
#include "tosser/scan/scan_lists.h"

namespace {

class HudsonScan {
public:
    HudsonScan(HudsonBase& hudson, RunState& state, const ScanExporter& exporter, MessageRecord& message)
        : hudson_(hudson), state(state), exporter_(exporter), message_(message) {}

    // The records a list names; entries that are gone, already sent or on the other kind of board are misses.
    void scanList(std::string_view name, bool netmailList, const std::string& dir) {
        ClaimedList list = claimScanList(dir, name, ScanListKind::recordNumbers);
        if (!list.present) return;
        for (uint16_t record : parseRecordList(list.contents)) {
            if (state.errorState != ErrorState::none) break;
            const int board = hudsonReadRecord(hudson_, record, message_, kHudsonReadOutgoing);
            // A board of 0 or below means there was no outgoing message to read. Like a board of
            // the wrong kind, it makes the list doubtful, but its remaining entries are still
            // tried.
            if (board <= 0 || isNetmailBoard(hudson_.config(), static_cast<uint16_t>(board)) != netmailList) {
                missed_ = true;
                continue;
            }
            if (!exportMessage(static_cast<uint16_t>(board))) break;
        }
        // Reached after a break too; the second argument then tells that the list was not worked
        // through without error.
        finishScanList(list, state.errorState == ErrorState::none, ScanListKind::recordNumbers);
    }

    void scanAll(bool echomail, bool netmail) {
        for (uint32_t record = 0; state.errorState == ErrorState::none; ++record) {
            const int board = hudsonReadRecord(hudson_, record, message_, kHudsonReadOutgoing);
            // Here 0 and negative differ: 0 is the end of the base, a negative result only a
            // record to pass over.
            if (board == 0) break;
            if (board < 0) continue;
            const bool netmailBoard = isNetmailBoard(hudson_.config(), static_cast<uint16_t>(board));
            if (netmailBoard ? !netmail : !echomail) continue;
            if (!exportMessage(static_cast<uint16_t>(board))) break;
        }
    }

    bool missed() const { return missed_; }
    unsigned count() const { return count_; }

private:
    bool exportMessage(uint16_t board) {
        // Area index and number are 0 because the exporter uses them for JAM messages only.
        if (exporter_(message_, board, 0, 0) != 0) {
            state.errorState = ErrorState::scanHandling;
            return false;
        }
        ++count_;
        return true;
    }

    HudsonBase& hudson_;
    RunState& state;
    const ScanExporter& exporter_;
    MessageRecord& message_;
    bool missed_ = false;
    unsigned count_ = 0;
};

}  // namespace

unsigned scanHudsonBase(HudsonBase& hudson, RunState& state, const HudsonScanOptions& options,
                        const ScanExporter& exporter, MessageRecord& message) {
    std::fputs("Scanning Hudson message base for outgoing messages...\n", stdout);
    std::fflush(stdout);
    HudsonScan scan(hudson, state, exporter, message);
    if (!options.scanAll) {
        if (options.echomail) scan.scanList(kEchomailBbsName, false, options.listDir);
        if (options.netmail && state.errorState == ErrorState::none)
            scan.scanList(kNetmailBbsName, true, options.listDir);
        // After a miss the full scan follows, and messages exported from the lists are marked sent
        // by then, so it does not take them again. If a list names 5 and 9 and 9 is gone, 5 counts
        // once and the full scan adds what it finds. After an error there is no full scan.
        if (!scan.missed() || state.errorState != ErrorState::none) {
            printScanResult(scan.count());
            return scan.count();
        }
    }
    scan.scanAll(options.echomail, options.netmail);
    std::fputc('\n', stdout);
    printScanResult(scan.count());
    return scan.count();
}
