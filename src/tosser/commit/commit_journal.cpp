/*
 * Keeps a journal of what a run has done to its files, so that a later run can tell what was
 * committed and what was merely begun. The encode functions turn each step into a byte string, and
 * CommitJournal appends it behind a head with length and checksum. Reading goes the other way:
 * readJournalRecords returns the intact records from the start of the file, and foldJournal
 * applies them in order to one JournalState. Writer and Reader must agree field by field, because
 * the records carry no field names or types.
 */
#include "tosser/commit/commit_journal.h"

#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <map>

#include "common/text/crc32.h"

namespace {

// A kCommit record names one inbound packet, a kCommitGroup record a list of them, a kCommitKeyed record too, with
// the identity of each duplicate key; a kJamAppend record plans one append, a kJamAppends record those of a flush.
// All are read.
enum RecordKind : uint8_t {
    // These values are stored in the file and read by a later run, so a number must keep its
    // meaning; a changed layout needs a new number.
    kBegin = 1,
    kJamTouch = 2,
    kCommit = 3,
    kCommitGroup = 4,
    kJamAppend = 5,
    kJamAppends = 6,
    kCommitKeyed = 7
};

constexpr size_t kRecordHead = 8;                   // u32 length, u32 CRC-32 of the content
constexpr uint32_t kMaxRecord = 64u * 1024 * 1024;  // anything longer is damage

// Shared by append and readJournalRecords. With a different start value, journals already on disk
// would fail at their first record.
uint32_t contentCrc(std::string_view content) { return crc32Update(0xFFFFFFFFu, content); }

// Stores values as the raw bytes they have in memory, with no conversion of byte order or padding.
// A journal is thus only readable by a program with the same type layouts.
class Writer {
public:
    template <typename T>
    void put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        out_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    // The length goes first, as four bytes, so a path may contain whatever bytes it likes: "ab"
    // takes six bytes.
    void text(std::string_view value) {
        put(static_cast<uint32_t>(value.size()));
        out_.append(value);
    }
    template <typename T, typename F>
    void list(const std::vector<T>& items, F each) {
        put(static_cast<uint32_t>(items.size()));
        for (const T& item : items) each(item);
    }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// Takes values off the front of a record. A failure is remembered rather than reported at once, so
// a decoder can read its fields straight through and ask ok() once at the end.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    template <typename T>
    T get() {
        T value{};
        // With three bytes left, a uint32_t comes back as zero and the three bytes stay unread.
        if (in_.size() < sizeof value) {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, in_.data(), sizeof value);
        in_.remove_prefix(sizeof value);
        return value;
    }
    std::string text() {
        const auto size = get<uint32_t>();
        if (!ok_ || in_.size() < size) {
            ok_ = false;
            return {};
        }
        std::string value(in_.substr(0, size));
        in_.remove_prefix(size);
        return value;
    }
    template <typename T, typename F>
    std::vector<T> list(F each) {
        const auto count = get<uint32_t>();
        std::vector<T> items;
        // The count is not used to reserve memory, since a damaged one could be in the billions;
        // the loop ends as soon as an item runs out of bytes.
        for (uint32_t i = 0; ok_ && i < count; ++i) items.push_back(each());
        return items;
    }
    // Bytes left over count as failure too: they mean that the record was written in another
    // layout.
    bool ok() const { return ok_ && in_.empty(); }

private:
    std::string_view in_;
    bool ok_ = true;
};

void putHudson(Writer& w, const std::optional<HudsonCommitPoint>& hudson) {
    // One byte tells whether a commit point follows; getHudson reads nothing more when it is 0.
    w.put(static_cast<uint8_t>(hudson.has_value()));
    if (!hudson) return;
    w.put(static_cast<uint8_t>(hudson->files == HudsonFiles::real));
    w.put(hudson->headers);
    w.put(hudson->indexes);
    w.put(hudson->toIndexes);
    w.put(hudson->texts);
    // The whole struct goes out as it is, so a change to HudsonInfo changes the layout of begin
    // and commit records.
    w.put(hudson->info);
}

std::optional<HudsonCommitPoint> getHudson(Reader& r) {
    if (r.get<uint8_t>() == 0) return std::nullopt;
    HudsonCommitPoint point;
    point.files = r.get<uint8_t>() != 0 ? HudsonFiles::real : HudsonFiles::temporaryWhenSharing;
    point.headers = r.get<uint32_t>();
    point.indexes = r.get<uint32_t>();
    point.toIndexes = r.get<uint32_t>();
    point.texts = r.get<uint32_t>();
    point.info = r.get<HudsonInfo>();
    return point;
}

void putPackets(Writer& w, const std::vector<PacketExtent>& packets) {
    w.list(packets, [&](const PacketExtent& p) {
        w.text(p.path);
        w.put(p.length);
    });
}

std::vector<PacketExtent> getPackets(Reader& r) {
    return r.list<PacketExtent>([&] {
        PacketExtent p;
        p.path = r.text();
        p.length = r.get<uint32_t>();
        return p;
    });
}

// The order of the fields here is the format; getMark has to read them in the same order and with
// the same widths.
void putMark(Writer& w, const JamBaseMark& m) {
    w.text(m.basePath);
    w.put(m.jhrSize);
    w.put(m.jdtSize);
    w.put(m.jdxSize);
    w.text(m.listPath);
    w.put(m.listSize);
    w.put(m.activeMsgs);
    w.put(m.modCounter);
}

JamBaseMark getMark(Reader& r) {
    JamBaseMark m;
    m.basePath = r.text();
    m.jhrSize = r.get<int64_t>();
    m.jdtSize = r.get<int64_t>();
    m.jdxSize = r.get<int64_t>();
    m.listPath = r.text();
    m.listSize = r.get<int64_t>();
    m.activeMsgs = r.get<uint32_t>();
    m.modCounter = r.get<uint32_t>();
    return m;
}

void putPlanned(Writer& w, const JamPlannedAppend& a) {
    w.text(a.basePath);
    w.put(a.jhrOffset);
    w.put(a.jdtOffset);
    w.put(a.jdxOffset);
    w.put(a.headerSize);
    w.put(a.textSize);
    w.put(a.messageNumber);
    w.put(a.msgIdCrc);
}

JamPlannedAppend getPlanned(Reader& r) {
    JamPlannedAppend a;
    a.basePath = r.text();
    a.jhrOffset = r.get<int64_t>();
    a.jdtOffset = r.get<int64_t>();
    a.jdxOffset = r.get<int64_t>();
    a.headerSize = r.get<uint32_t>();
    a.textSize = r.get<uint32_t>();
    a.messageNumber = r.get<uint32_t>();
    a.msgIdCrc = r.get<uint32_t>();
    return a;
}

// A plan at or before an earlier one of the same base follows a roll-back: the earlier ones from there are gone.
void addPlanned(JournalState& state, JamPlannedAppend&& append) {
    // With plans at offsets 1000, 1200 and 1400 in a base, a new one at 1200 removes those at 1200
    // and 1400 and keeps the one at 1000. Other bases are not touched.
    std::erase_if(state.jamAppends, [&](const JamPlannedAppend& a) {
        return a.basePath == append.basePath && a.jhrOffset >= append.jhrOffset;
    });
    state.jamAppends.push_back(std::move(append));
}

void putFile(Writer& w, const JournalFile& f) {
    w.text(f.path);
    w.put(f.identity.inode);
    w.put(f.identity.changeSeconds);
    w.put(f.identity.changeNanoseconds);
    w.put(f.identity.size);
    // Bit 0 is personal and bit 1 imported, so a file that is both is stored as 3.
    w.put(static_cast<uint8_t>(uint8_t{f.personal} | uint8_t{f.imported} << 1));
}

JournalFile getFile(Reader& r) {
    JournalFile f;
    f.path = r.text();
    f.identity.inode = r.get<uint64_t>();
    f.identity.changeSeconds = r.get<int64_t>();
    f.identity.changeNanoseconds = r.get<int64_t>();
    f.identity.size = r.get<int64_t>();
    const auto flags = r.get<uint8_t>();
    f.personal = (flags & 1) != 0;
    f.imported = (flags & 2) != 0;
    return f;
}

// Later extents of the same file or base replace earlier ones; first-seen order is kept.
template <typename T, typename Key>
void merge(std::vector<T>& into, const std::vector<T>& from, Key key) {
    // Replacing happens in place: a:10, b:20 merged with a:30 gives a:30, b:20.
    for (const T& item : from) {
        auto found = std::find_if(into.begin(), into.end(), [&](const T& x) { return key(x) == key(item); });
        if (found == into.end())
            into.push_back(item);
        else
            *found = item;
    }
}

void mergePackets(JournalState& state, const std::vector<PacketExtent>& packets) {
    merge(state.packets, packets, [](const PacketExtent& p) -> const std::string& { return p.path; });
}

// Once the journal is folded, jamAppends therefore holds the appends that no later commit of their
// base has covered.
void mergeJam(JournalState& state, const std::vector<JamBaseMark>& marks) {
    // The commit covers the appends planned before it.
    std::erase_if(state.jamAppends, [&](const JamPlannedAppend& a) {
        return std::any_of(marks.begin(), marks.end(), [&](const JamBaseMark& m) { return m.basePath == a.basePath; });
    });
    merge(state.jamBases, marks, [](const JamBaseMark& m) -> const std::string& { return m.basePath; });
}

}  // namespace

std::string encodeJournalBegin(const JournalBegin& begin) {
    Writer w;
    // RecordKind is one byte wide, which is what foldJournal reads back as the kind.
    w.put(kBegin);
    w.put(begin.runStart);
    putHudson(w, begin.hudson);
    putPackets(w, begin.packets);
    w.put(begin.msgIdSerial);
    return w.take();
}

std::string encodeJournalJamTouch(const JamBaseMark& mark) {
    Writer w;
    w.put(kJamTouch);
    putMark(w, mark);
    return w.take();
}

std::string encodeJournalJamAppends(std::span<const JamPlannedAppend> appends) {
    Writer w;
    w.put(kJamAppends);
    // Writes the same bytes as Writer::list, which takes a vector and not a span; Reader::list
    // reads both.
    w.put(static_cast<uint32_t>(appends.size()));
    for (const JamPlannedAppend& a : appends) putPlanned(w, a);
    return w.take();
}

std::string encodeJournalCommit(const JournalCommit& commit) {
    Writer w;
    // Commits are written in this kind alone; foldJournal also takes kCommit and kCommitGroup.
    w.put(kCommitKeyed);
    w.list(commit.inbound, [&](const JournalFile& f) { putFile(w, f); });
    putHudson(w, commit.hudson);
    putPackets(w, commit.packets);
    w.list(commit.jamBases, [&](const JamBaseMark& m) { putMark(w, m); });
    w.list(commit.dupKeys, [&](const DupStoredKey& k) {
        w.put(k.key);
        w.put(k.bucket);
        w.put(k.identity);
    });
    w.list(commit.tempMessages, [&](const JournalFile& f) { putFile(w, f); });
    w.put(commit.msgIdSerial);
    return w.take();
}

// Stops at the first record that is cut short or damaged and returns the ones before it. A file
// that cannot be opened gives an empty list, the same as an empty journal.
std::vector<std::string> readJournalRecords(const std::string& path) {
    std::vector<std::string> records;
    File file;
    if (!file.open(path, kOpenRead)) return records;
    const int64_t size = file.size();
    int64_t at = 0;
    while (size >= 0 && at + static_cast<int64_t>(kRecordHead) <= size) {
        uint32_t head[2];
        if (!file.readFullyAt(head, sizeof head, at)) break;
        const uint32_t length = head[0];
        // The length is checked before memory is taken for it, and in 64 bits so that the sum
        // cannot wrap. Zero is no valid length, because a content has at least its kind byte.
        if (length == 0 || length > kMaxRecord || at + int64_t{kRecordHead} + length > size) break;
        std::string content(length, '\0');
        if (!file.readFullyAt(content.data(), length, at + int64_t{kRecordHead})) break;
        if (contentCrc(content) != head[1]) break;
        records.push_back(std::move(content));
        // A content of 20 bytes takes 28 in the file, so the record after one at 0 starts at 28.
        at += int64_t{kRecordHead} + length;
    }
    return records;
}

// Applies each record whole or not at all: a record is decoded into locals, and the state changes
// only after ok(). A record that fails, or has an unknown kind, ends the fold, since those after
// it build on it.
JournalState foldJournal(const std::vector<std::string>& records) {
    JournalState state;
    for (const std::string& record : records) {
        Reader r(record);
        const auto kind = r.get<uint8_t>();
        if (kind == kBegin) {
            JournalBegin begin;
            begin.runStart = r.get<int64_t>();
            begin.hudson = getHudson(r);
            begin.packets = getPackets(r);
            begin.msgIdSerial = r.get<uint32_t>();
            if (!r.ok()) break;
            state.runStart = begin.runStart;
            // A record without a Hudson point leaves the last known one standing.
            if (begin.hudson) state.hudson = begin.hudson;
            mergePackets(state, begin.packets);
            state.msgIdSerial = begin.msgIdSerial;
        } else if (kind == kJamTouch) {
            JamBaseMark mark = getMark(r);
            if (!r.ok()) break;
            // The first touch only tells where the base stood; a commit that covered it already says more.
            if (std::none_of(state.jamBases.begin(), state.jamBases.end(),
                             [&](const JamBaseMark& m) { return m.basePath == mark.basePath; }))
                state.jamBases.push_back(std::move(mark));
        } else if (kind == kJamAppend) {
            JamPlannedAppend append = getPlanned(r);
            if (!r.ok()) break;
            addPlanned(state, std::move(append));
        } else if (kind == kJamAppends) {
            std::vector<JamPlannedAppend> appends = r.list<JamPlannedAppend>([&] { return getPlanned(r); });
            if (!r.ok()) break;
            for (JamPlannedAppend& append : appends) addPlanned(state, std::move(append));
        } else if (kind == kCommit || kind == kCommitGroup || kind == kCommitKeyed) {
            JournalCommit commit;
            // A kCommit record has its one file without a count in front; the other two kinds
            // store a list.
            if (kind == kCommit)
                commit.inbound.push_back(getFile(r));
            else
                commit.inbound = r.list<JournalFile>([&] { return getFile(r); });
            commit.hudson = getHudson(r);
            commit.packets = getPackets(r);
            commit.jamBases = r.list<JamBaseMark>([&] { return getMark(r); });
            commit.dupKeys = r.list<DupStoredKey>([&] {
                DupStoredKey k;
                k.key = r.get<uint32_t>();
                k.bucket = r.get<uint8_t>();
                // Only kCommitKeyed has these eight bytes. Reading them for the other kinds would
                // shift the fields that follow, so there identity keeps its default.
                if (kind == kCommitKeyed) k.identity = r.get<uint64_t>();
                return k;
            });
            commit.tempMessages = r.list<JournalFile>([&] { return getFile(r); });
            commit.msgIdSerial = r.get<uint32_t>();
            if (!r.ok()) break;
            if (commit.hudson) state.hudson = commit.hudson;
            mergePackets(state, commit.packets);
            mergeJam(state, commit.jamBases);
            // The keys of successive commits add up, while lastCommit holds just the latest
            // commit.
            state.dupKeys.insert(state.dupKeys.end(), commit.dupKeys.begin(), commit.dupKeys.end());
            state.msgIdSerial = commit.msgIdSerial;
            // Moved from last, as the lines above still read from commit.
            state.lastCommit = std::move(commit);
        } else {
            break;
        }
        state.any = true;
        // Counts the records applied, which can be fewer than were passed in.
        ++state.records;
    }
    return state;
}

bool CommitJournal::open(const std::string& path, CommitMode commitMode) {
    path_ = path;
    durable_ = commitMode == CommitMode::durable;
    // Asked before the open, which creates a missing file and would make the answer useless.
    const bool existed = isRegularFile(path);
    if (!file_.open(path, kOpenReadWrite | kOpenCreate)) return false;
    // New records go behind what the file already holds.
    end_ = file_.size();
    if (end_ < 0) return false;
    // A new file's directory entry needs its own sync in durable mode; without it a crash could
    // lose the journal although its records were synced.
    return existed || !durable_ || syncDirectoryOf(path);
}

bool CommitJournal::append(std::string_view content, RecordSync sync) {
    if (!file_) return false;
    // Head and content are put into one buffer and go out in a single write call.
    std::string record(kRecordHead, '\0');
    const uint32_t head[2] = {static_cast<uint32_t>(content.size()), contentCrc(content)};
    std::memcpy(record.data(), head, sizeof head);
    record.append(content);
    // In durable mode the record counts as written only after the data sync, unless the caller
    // passed a RecordSync other than asOpened.
    if (!file_.writeFullyAt(record.data(), record.size(), end_) ||
        (durable_ && sync == RecordSync::asOpened && !file_.dataSync())) {
        // The next run must not find a record this run counts as not written: it is cut off again.
        if (!file_.truncate(end_) || (durable_ && !file_.dataSync())) failedRecordMayRemain_ = true;
        return false;
    }
    // Moved on only after success, so the next append starts where a failed one did.
    end_ += static_cast<int64_t>(record.size());
    return true;
}

bool CommitJournal::clear() {
    static_cast<void>(file_.close());  // what it holds was synced as it was written; it goes now
    return removeJournal(path_);
}

bool removeJournal(const std::string& path) {
    // A journal that is not there counts as removed, so calling this twice does no harm.
    if (!isRegularFile(path)) return true;
    // The directory is synced after the deletion; otherwise a crash could bring the file back, and
    // the next run would read a finished journal.
    return deleteFile(path) && syncDirectoryOf(path);
}
