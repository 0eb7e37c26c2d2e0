#pragma once
// tolvo.jnl in the system directory: what each commit of a Toss (one or more inbound packets) covers, so that the next
// run can finish or undo the work of a run that was killed or lost its power. Append-only records of a length, a CRC-32
// and the content; a record torn by a crash fails its check and ends the reading. Cleared when a run ends well.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/run_journals.h"
#include "msgbase/hudson/hudson_writer.h"
#include "msgbase/jam/jam_commit.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "tosser/dupe/dupe_database.h"
#include "transport/packets/outbound_packets.h"

// A file that the commit finishes after the record is written: the inbound packet, a temporary netmail, or an
// imported netmail file.
struct JournalFile {
    std::string path;
    FileIdentity identity;
    bool personal = false;  // a temporary message of the personal mail directory
    bool imported = false;  // a netmail file Import stored in the base: deleted, never moved to the backup
};

// The start of the journal of a run: what was committed before the first packet.
struct JournalBegin {
    int64_t runStart = 0;
    std::optional<HudsonCommitPoint> hudson;
    std::vector<PacketExtent> packets;
    uint32_t msgIdSerial = 0;
};

struct JournalCommit {
    std::vector<JournalFile> inbound;  // the inbound packets it covers, in the order they were tossed
    std::optional<HudsonCommitPoint> hudson;
    std::vector<PacketExtent> packets;      // current packets and those finished since the last commit
    std::vector<JamBaseMark> jamBases;      // bases appended to for this packet, as committed
    std::vector<DupStoredKey> dupKeys;      // added for this packet
    std::vector<JournalFile> tempMessages;  // temporary netmail to be given its final name
    uint32_t msgIdSerial = 0;
};

// Everything a journal says, folded in order: the last extent of each packet and base wins, keys add up.
struct JournalState {
    bool any = false;
    int64_t runStart = 0;
    std::optional<HudsonCommitPoint> hudson;
    std::vector<PacketExtent> packets;
    std::vector<JamBaseMark> jamBases;
    std::vector<JamPlannedAppend> jamAppends;  // planned since the last commit of their base, in order
    std::vector<DupStoredKey> dupKeys;
    std::optional<JournalCommit> lastCommit;
    uint32_t msgIdSerial = 0;
    unsigned records = 0;
};

std::string encodeJournalBegin(const JournalBegin& begin);
std::string encodeJournalJamTouch(const JamBaseMark& mark);
// The appends one flush of a base places, in order (one record per flush).
std::string encodeJournalJamAppends(std::span<const JamPlannedAppend> appends);
std::string encodeJournalCommit(const JournalCommit& commit);
// The complete records of a journal file, up to the first torn or damaged one.
std::vector<std::string> readJournalRecords(const std::string& path);
JournalState foldJournal(const std::vector<std::string>& records);

// RecordSync::never: a note that only a kill needs (the files it describes are not synced either).
enum class RecordSync { asOpened, never };

class CommitJournal {
public:
    // Creates the journal (appending to what is there); CommitMode::durable: every record is synced.
    [[nodiscard]] bool open(const std::string& path, CommitMode commitMode);
    [[nodiscard]] bool isOpen() const { return file_.isOpen(); }
    // One record; false when it could not be written (and, with RecordSync::asOpened, synced) whole. A failed
    // record is cut off again; when that fails too, failedRecordMayRemain() and the next run may read it.
    [[nodiscard]] bool append(std::string_view content, RecordSync sync = RecordSync::asOpened);
    [[nodiscard]] bool failedRecordMayRemain() const { return failedRecordMayRemain_; }
    // Removes the journal: what it covers is complete.
    [[nodiscard]] bool clear();
    const std::string& path() const { return path_; }
    int error() const { return file_.error(); }

private:
    std::string path_;
    File file_;
    int64_t end_ = 0;
    bool durable_ = false;
    bool failedRecordMayRemain_ = false;
};

// Removes a journal file and makes that permanent.
[[nodiscard]] bool removeJournal(const std::string& path);
