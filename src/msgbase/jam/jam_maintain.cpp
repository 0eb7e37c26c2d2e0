/*
 * Packs one JAM area: drops deleted and expired messages, renumbers the rest from 1, relinks
 * replies and moves the last-read pointers along. It works in two passes over the old index:
 * planBase decides from the headers alone what stays and under which number, then writeMessages
 * writes the kept messages to new files. The plan ties the passes together, as its newNumber runs
 * parallel to the old index. The byte-0 lock is taken and an interrupted earlier rewrite settled
 * before anything is read. The old files are handed to jamReplaceFiles only when each new one is
 * complete.
 */
#include "msgbase/jam/jam_maintain.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/run/logging.h"
#include "common/text/crc32.h"
#include "common/text/printable_text.h"
#include "common/text/text_compare.h"
#include "config/records/area_record.h"
#include "msgbase/jam/jam_base.h"
#include "msgbase/jam/jam_records.h"
#include "msgbase/jam/jam_reply_chains.h"
#include "msgbase/jam/jam_rewrite.h"
#include "msgbase/jam/jam_stream.h"
#include "platform/file_ops.h"
#include "platform/locks.h"

namespace {

constexpr uint32_t kSecondsPerDay = 86400;
// Larger subfield areas than this are taken as damage rather than read into memory.
constexpr uint32_t kMaxMaintainedSubfields = 1u << 24;
// Prefixes are searched for only in this many leading bytes; what follows in a longer subject is
// kept unchanged.
constexpr size_t kSubjectLookedAt = 324;

// Flushed each time because the progress words end without a newline and would otherwise sit in
// the buffer while the work runs.
void printText(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

struct BaseFiles {
    std::string path[4];  // jhr, jdt, jdx, jlr
    File file[4];
};
// Indexes path, file and kExtensions alike, so the three must keep one order. The size arrays in
// jamMaintainArea use the first three values.
enum BaseFile { Jhr, Jdt, Jdx, Jlr };
constexpr std::string_view kExtensions[4] = {kJamExtHeader, kJamExtText, kJamExtIndex, kJamExtLastRead};

// All four files must open; a base that lacks only its .jlr is refused too.
bool openBase(const std::string& basePath, BaseFiles& files) {
    for (int i = 0; i < 4; ++i) {
        files.path[i] = jamFileName(basePath, kExtensions[i]);
        if (!files.file[i].open(files.path[i], kOpenReadWrite)) return false;
    }
    return true;
}

// Reads whole records only: a .jdx of 20 bytes gives two 8-byte records and its last 4 bytes are
// ignored.
template <class Record>
bool readAll(File& file, std::vector<Record>& records) {
    const int64_t size = file.size();
    if (size < 0) return false;
    records.resize(static_cast<size_t>(size) / sizeof(Record));
    return file.readFullyAt(records.data(), records.size() * sizeof(Record), 0);
}

// Deletion limit of "Keep SysOp": messages numbered below it have been read by the SysOp.
uint32_t sysopLimit(const JamMaintainRequest& request, const std::vector<JamLastRead>& lastRead, uint32_t base) {
    // 0xFFFFFFFF stands for no limit: the comparison in planBase then lets each smaller message
    // number be deleted.
    if (!(request.area.options & kAreaKeepSysop) || lastRead.empty()) return 0xFFFFFFFFu;
    // The SysOp is known in the .jlr only by the CRC of the lowercased name; the first record that
    // carries it decides.
    const uint32_t sysopCrc = crc32Lower(request.sysopName);
    for (const JamLastRead& record : lastRead) {
        if (record.userCrc != sysopCrc) continue;
        // A pointer below the base's first number would wrap to "read everything".
        if (uint64_t{record.highReadMsg} + 1 < base) return 0;
        return record.highReadMsg - base + 1;
    }
    // The SysOp has no last-read record here, which is treated as if the option were off.
    return 0xFFFFFFFFu;
}

// What the first pass decides for the whole base.
struct Plan {
    std::vector<uint32_t> newNumber;           // per old index record, 0 for dropped
    // New number n has its entry at n - 1, in the order in which jamReplyChains gets them.
    std::vector<uint32_t> msgIdCrc, replyCrc;  // per kept message
    uint64_t textSize = 0;                     // of the new .jdt
    bool textMoves = false;                    // the new .jdt differs from the old
    bool damaged = false;
};

// The sums are made in 64 bits: an offset near the top of the 32-bit range would otherwise wrap to
// a small value and pass.
bool headerInside(uint64_t offset, uint64_t subfieldLen, uint64_t fileSize) {
    return offset + sizeof(JamMessageHeader) <= fileSize &&
           offset + sizeof(JamMessageHeader) + subfieldLen <= fileSize && subfieldLen <= kMaxMaintainedSubfields;
}

bool textInside(const JamMessageHeader& header, uint64_t fileSize) {
    // An empty text may stand at the end of the file: nothing of it lies outside.
    if (header.txtLen == 0) return true;
    // The text may end exactly at the end of the file: in 1000 bytes, offset 900 with length 100
    // passes and length 101 does not.
    return header.offset < fileSize && uint64_t{header.offset} + header.txtLen <= fileSize;
}

// Both fields must match. Such a record leads to no header, so it is skipped before any read and
// its newNumber stays 0.
bool removedRecord(const JamIndexRecord& record) {
    return record.toCrc == kJamNoCrc && record.hdrOffset == kJamRemovedHeader;
}

// The messages really there and not deleted: purging by the base header's count, which may be wrong, would keep
// too many or none.
uint32_t liveMessages(const std::vector<JamIndexRecord>& index, JamReader& jhr) {
    uint32_t live = 0;
    for (const JamIndexRecord& record : index) {
        JamMessageHeader header;
        // An unreadable header is merely left out of the count; planBase comes to the same record
        // later and reports the damage.
        if (removedRecord(record) || !jhr.read(record.hdrOffset, &header, sizeof header)) continue;
        if (!(header.attribute & kJamAttrDeleted)) ++live;
    }
    return live;
}

// First pass, in index order and without writing: deletion marks are set only in the header copy
// in memory, where they lead to the message being dropped. At the first damage it returns with
// damaged set and the plan incomplete, so the caller must check that before using anything else in
// it.
Plan planBase(const JamMaintainRequest& request, const JamBaseHeader& baseHeader,
              const std::vector<JamIndexRecord>& index, const std::vector<JamLastRead>& lastRead, JamReader& jhr,
              uint64_t jdtSize) {
    const AreaRecord& area = request.area;
    Plan plan;
    plan.newNumber.assign(index.size(), 0);
    uint32_t surplus = 0;
    // A maxMsgs of 0 means no limit on the count. With a limit of 500 and 520 live messages the
    // surplus is 20, and the first 20 deletable ones in index order go.
    if (request.options.purge == JamPurge::bySettings && area.maxMsgs != 0) {
        const uint32_t live = liveMessages(index, jhr);
        if (live > area.maxMsgs) surplus = live - area.maxMsgs;
    }
    const uint32_t limit = sysopLimit(request, lastRead, baseHeader.baseMsgNum);
    // A setting of 0 days gives 0 seconds, which switches that age test off below.
    const uint64_t oldAge = uint64_t{area.daysOld} * kSecondsPerDay;
    const uint64_t rcvdAge = uint64_t{area.daysRcvd} * kSecondsPerDay;
    uint32_t kept = 0;
    for (size_t j = 0; j < index.size(); ++j) {
        if (removedRecord(index[j])) continue;
        JamMessageHeader header;
        const uint64_t offset = index[j].hdrOffset;
        if (offset + sizeof header > jhr.size() || !jhr.read(offset, &header, sizeof header) ||
            !headerInside(offset, header.subfieldLen, jhr.size())) {
            plan.damaged = true;
            return plan;
        }
        // This is a date, not a duration: the arrival date if the area asks for it and the header
        // has one, otherwise the date written. request.now must count on the same scale.
        const uint64_t age =
            (area.options & kAreaArrivalDate) && header.dateProcessed != 0 ? header.dateProcessed : header.dateWritten;
        const bool deletable = header.messageNumber < limit;
        if (request.options.purge == JamPurge::bySettings) {
            // Age needs no test while a surplus remains: a message that is deletable goes anyway,
            // and one that is not would survive the age test too.
            if (surplus > 0) {
                // A message deleted before is not one of the active ones the surplus counts.
                if (deletable && !(header.attribute & kJamAttrDeleted)) {
                    header.attribute |= kJamAttrDeleted;
                    --surplus;
                }
            } else {
                // With 30 days, oldAge is 2592000 seconds, and a message expires once its date
                // plus that lies before now; at exactly that moment it still stays. The second age
                // applies only to messages marked read.
                const bool expired = (oldAge && age + oldAge < request.now) ||
                                     ((header.attribute & kJamAttrRead) && rcvdAge && age + rcvdAge < request.now);
                if (expired && deletable) header.attribute |= kJamAttrDeleted;
            }
        }
        if (request.options.deletion == JamDeletion::everyDeletable && deletable) header.attribute |= kJamAttrDeleted;
        // A message that was already marked deleted in the file is dropped whatever the limit
        // says. Its text is not checked, since nothing of it will be copied.
        if (header.attribute & kJamAttrDeleted) continue;
        if (!textInside(header, jdtSize)) {
            plan.damaged = true;
            return plan;
        }
        // textSize is where this text would land if the kept texts stood one behind the other.
        // After 100 kept bytes, a text at 100 is in place, while one at 150 shows a gap and forces
        // a new .jdt.
        if (header.txtLen != 0 && header.offset != plan.textSize) plan.textMoves = true;
        plan.textSize += header.txtLen;
        // Kept messages are numbered from 1 without gaps, which goes with the base number of 1 set
        // in the new header.
        plan.newNumber[j] = ++kept;
        plan.msgIdCrc.push_back(header.msgIdCrc);
        plan.replyCrc.push_back(header.replyCrc);
    }
    // Catches what the loop cannot see: unused bytes behind the last kept text, as when the newest
    // message was dropped.
    if (plan.textSize != jdtSize) plan.textMoves = true;
    return plan;
}

// Subject subfield shortened in place; returns the bytes it lost.
uint32_t stripSubject(std::string& subfields) {
    size_t at = 0;
    while (at + sizeof(JamSubfieldHeader) <= subfields.size()) {
        JamSubfieldHeader field;
        std::memcpy(&field, subfields.data() + at, sizeof field);
        const size_t value = at + sizeof field;
        // The loop condition keeps value within the size, so the subtraction cannot wrap. A length
        // that runs past the end stops the walk and leaves the subfields as they are.
        if (field.datLen > subfields.size() - value) return 0;
        if (field.loId == kJamSfSubject) {
            const std::string_view subject(subfields.data() + value, field.datLen);
            const std::string_view stripped = jamStripSubjectPrefixes(subject);
            // Stripping takes bytes only from the front, so the difference in length is exactly
            // what to erase at value. "Re: Hello" has 9 bytes, "Hello" 5, so 4 are lost.
            const uint32_t lost = static_cast<uint32_t>(subject.size() - stripped.size());
            if (lost == 0) return 0;
            subfields.erase(value, lost);
            // The stored length must shrink with the bytes, or a later walk would take the start
            // of the next subfield for subject text.
            field.datLen -= lost;
            std::memcpy(subfields.data() + at, &field, sizeof field);
            return lost;
        }
        at = value + field.datLen;
    }
    return 0;
}

struct NewFiles {
    JamWriter jhr, jdt;
    std::vector<JamIndexRecord> index;
};

// Second pass: copies each message that has a new number, in index order, so that the writers'
// positions follow the plan. It reads the headers again and relies on planBase having checked
// their offsets and lengths.
bool writeMessages(const JamMaintainRequest& request, const std::vector<JamIndexRecord>& index, const Plan& plan,
                   const JamReplyLinks& links, JamReader& jhr, File& jdt, NewFiles& out) {
    std::string subfields;
    for (size_t j = 0; j < index.size(); ++j) {
        const uint32_t number = plan.newNumber[j];
        if (number == 0) continue;
        JamMessageHeader header;
        const uint64_t offset = index[j].hdrOffset;
        if (!jhr.read(offset, &header, sizeof header)) return false;
        subfields.resize(header.subfieldLen);
        if (!jhr.read(offset + sizeof header, subfields.data(), subfields.size())) return false;
        // SubfieldLen is lowered by the same number of bytes that the string lost, before the
        // header is written, so that the two agree in the new .jhr.
        if (request.options.subjects == JamSubjects::prefixesStripped) header.subfieldLen -= stripSubject(subfields);
        header.messageNumber = number;
        // The links are stored per kept message, so number n finds its own at n - 1.
        header.replyTo = links.replyTo[number - 1];
        header.reply1st = links.reply1st[number - 1];
        header.replyNext = links.replyNext[number - 1];
        // Taken before the copy moves the position on: this is where the text will start. When the
        // texts do not move, the old offset stays valid and the old .jdt is kept.
        const uint64_t textAt = out.jdt.position();
        if (plan.textMoves && !out.jdt.copyFrom(jdt, header.offset, header.txtLen)) return false;
        header.offset = static_cast<uint32_t>(plan.textMoves ? textAt : header.offset);
        // Must come before the header is written, while the position is still its start. The base
        // header went through the same writer first, so the offset counts it.
        out.index.push_back({index[j].toCrc, static_cast<uint32_t>(out.jhr.position())});
        if (!out.jhr.write(&header, sizeof header) || !out.jhr.write(subfields.data(), subfields.size())) return false;
    }
    return true;
}

// Translates the pointers from old to new numbers. A dropped message takes the number of the
// nearest kept one before it: {1, 0, 0, 2} becomes {1, 1, 1, 2}, so with base 1 a pointer to
// message 3 moves to 1. Dropped messages at the very start keep 0, which means nothing read.
std::vector<JamLastRead> movedLastRead(std::vector<JamLastRead> lastRead, std::vector<uint32_t> map, uint32_t base) {
    for (size_t i = 1; i < map.size(); ++i)
        if (map[i] == 0) map[i] = map[i - 1];
    const auto moved = [&](uint32_t value) -> uint32_t {
        // Tested before the subtraction below, which would wrap for a pointer under the base
        // number.
        if (map.empty() || value < base) return 0;
        // A pointer beyond the last message is taken as pointing to the last one.
        return map[std::min<uint64_t>(value - base, map.size() - 1)];
    };
    for (JamLastRead& record : lastRead) {
        record.lastReadMsg = moved(record.lastReadMsg);
        record.highReadMsg = moved(record.highReadMsg);
    }
    return lastRead;
}

bool sameRecords(const void* a, size_t aSize, const void* b, size_t bSize) {
    // An empty vector may give a null pointer, which memcmp must not be handed even for a length
    // of 0.
    return aSize == bSize && (aSize == 0 || std::memcmp(a, b, aSize) == 0);
}

// Creates "<file>.new" with the old file's permission bits.
bool createNewFile(const std::string& file, File& created, JamFileError& failure) {
    struct stat status {};
    // The mode is set again after the open, because the umask cuts it down on creation and a copy
    // left from before keeps its own bits.
    const mode_t mode = ::stat(file.c_str(), &status) == 0 ? (status.st_mode & 07777) : kSharedFileMode;
    if (!created.open(jamNewFileName(file), kOpenWrite | kOpenCreate | kOpenTruncate, mode)) {
        failure = {jamNewFileName(file), created.error()};
        return false;
    }
    ::fchmod(created.fd(), mode);
    return true;
}

template <class Record>
bool writeWholeNew(const std::string& file, const std::vector<Record>& records, JamFileError& failure) {
    File created;
    if (!createNewFile(file, created, failure)) return false;
    // The sync and the close count as part of the write: an error that shows only there must stop
    // the replacement of the old file.
    const bool ok =
        created.writeFully(records.data(), records.size() * sizeof(Record)) && created.sync() && created.close();
    if (!ok) failure = {jamNewFileName(file), created.error()};
    return ok;
}

// A failed size query counts as 0, which for the .jhr then fails the minimum-size test.
int64_t fileLength(File& file) { return std::max<int64_t>(file.size(), 0); }

}  // namespace

// Returns a view into the caller's own text, so it lives no longer than that text. Prefixes are
// removed repeatedly and in any letter case: "Re: RE^2: (R) Test" loses one in each round and ends
// as "Test".
std::string_view jamStripSubjectPrefixes(std::string_view subject) {
    std::string_view rest = subject.substr(0, std::min(subject.size(), kSubjectLookedAt));
    const std::string_view tail = subject.substr(rest.size());
    for (;;) {
        if (compareNoCaseN(rest, "RE:", 3) == 0 || compareNoCaseN(rest, "(R)", 3) == 0) {
            rest.remove_prefix(3);
        } else if (compareNoCaseN(rest, "RE^", 3) == 0) {
            const size_t colon = rest.find(':', 3);
            // The counted form ends at its colon. Without one, all that is left of the searched
            // part goes.
            rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
        } else {
            break;
        }
        // Blanks go only behind a removed prefix; a subject that starts with a blank matches none
        // and comes back unchanged.
        const size_t blanks = rest.find_first_not_of(' ');
        rest.remove_prefix(blanks == std::string_view::npos ? rest.size() : blanks);
    }
    if (rest.size() + tail.size() == subject.size()) return subject;
    // The rest ends where the tail begins, so one piece from the end of the subject covers both.
    return subject.substr(subject.size() - rest.size() - tail.size());
}

JamMaintainResult jamMaintainArea(const JamMaintainRequest& request, int64_t& bytesSaved) {
    const std::string tag(request.area.areaName.view());
    const std::string basePath(request.area.jamBase.view());
    logPrintf(LOG_NOSCREEN | LOG_INBOUND, "Processing jam area: %s", printableText(tag).c_str());
    printText("Processing jam area: " + printableText(tag) + "... ");

    BaseFiles files;
    const auto notOpened = [&] {
        printText("\n");
        logPrintf(LOG_ALWAYS, "*** JAM area %s was not found or was locked", printableText(tag).c_str());
        return JamMaintainResult::NotOpened;
    };
    const auto writeFailed = [&](const JamFileError& failure, const char* outcome) {
        printText("\n");
        // EIO stands in when the failure carries no error number, so the log never shows "Success"
        // as the reason.
        logPrintf(LOG_ALWAYS, "*** Problem writing JAM base file %s [%s]; JAM area %s %s",
                  printableText(failure.file).c_str(), std::strerror(failure.error ? failure.error : EIO),
                  printableText(tag).c_str(), outcome);
        return JamMaintainResult::WriteFailed;
    };
    if (!openBase(basePath, files)) return notOpened();
    // Other programs cannot be kept from opening the files; the header's byte 0 is what writers take.
    switch (lockRange(files.file[Jhr].fd(), 0, 1)) {
        // No path in this function unlocks; the lock is held until the descriptor is closed.
        case LockResult::Locked: break;
        case LockResult::Unsupported:
            // With sharing off, the work goes on without a lock where the file system has none.
            if (request.sharing == BaseSharing::off) break;
            printText("\n");
            logMessage("*** SHARE is required when Message Base Sharing is enabled", LOG_ALWAYS);
            return JamMaintainResult::NotOpened;
        case LockResult::Busy:
        case LockResult::Failed: return notOpened();
    }
    // What a stopped maintenance left is finished (or its copies removed) before the base is read.
    if (jamRecoverRewriteLocked(basePath, files.file[Jhr]) == JamRecovery::Failed) {
        printText("\n");
        return JamMaintainResult::WriteFailed;
    }

    JamBaseHeader baseHeader;
    std::vector<JamIndexRecord> index;
    std::vector<JamLastRead> lastRead;
    // Measured only after the recovery above, which may have changed the files. These sizes bound
    // the checks in planBase and are the basis of bytesSaved.
    const int64_t oldSizes[3] = {fileLength(files.file[Jhr]), fileLength(files.file[Jdt]), fileLength(files.file[Jdx])};
    if (oldSizes[Jhr] < static_cast<int64_t>(sizeof baseHeader) ||
        !files.file[Jhr].readFullyAt(&baseHeader, sizeof baseHeader, 0) || !readAll(files.file[Jdx], index) ||
        !readAll(files.file[Jlr], lastRead)) {
        printText("\n");
        logMessage("*** Not enough memory available to pack JAM bases or JAM file error", LOG_ALWAYS);
        return JamMaintainResult::NotOpened;
    }
    printText("Updating ");

    JamReader jhr(files.file[Jhr], static_cast<uint64_t>(oldSizes[Jhr]));
    Plan plan = planBase(request, baseHeader, index, lastRead, jhr, static_cast<uint64_t>(oldSizes[Jdt]));
    printText("Reply chains ");
    // Stops before any new file is created, so a damaged base keeps all its messages.
    if (plan.damaged) {
        printText("\n");
        logPrintf(LOG_ALWAYS, "*** Encountered a problem during JAM base maintenance, area %s",
                  printableText(tag).c_str());
        return JamMaintainResult::Damaged;
    }
    const JamReplyLinks links = jamReplyChains(plan.msgIdCrc, plan.replyCrc);
    plan.msgIdCrc = {};
    plan.replyCrc = {};

    std::vector<JamLastRead> newLastRead = lastRead;
    if (!lastRead.empty()) {
        printText("LastRead ");
        // The old base number turns a stored pointer into a position in newNumber; the new base
        // number of 1 would find the wrong entries.
        newLastRead = movedLastRead(lastRead, plan.newNumber, baseHeader.baseMsgNum);
    }

    // The new files, each complete and synced before anything of the old ones is overwritten.
    NewFiles out;
    File newJhr, newJdt;
    JamFileError failure;
    bool ok = createNewFile(files.path[Jhr], newJhr, failure);
    out.jhr.attach(newJhr);
    // Without moving texts there is no new .jdt: its writer stays unattached and is neither
    // written nor finished.
    if (ok && plan.textMoves) {
        ok = createNewFile(files.path[Jdt], newJdt, failure);
        out.jdt.attach(newJdt);
    }
    // Starts as a copy so that the fields not set here carry over. The message count is taken from
    // the kept messages, which also corrects a wrong count in the old header.
    JamBaseHeader newHeader = baseHeader;
    ++newHeader.modCounter;
    newHeader.baseMsgNum = 1;
    newHeader.activeMsgs = static_cast<uint32_t>(links.replyTo.size());
    if (ok) {
        ok = out.jhr.write(&newHeader, sizeof newHeader) &&
             writeMessages(request, index, plan, links, jhr, files.file[Jdt], out) && out.jhr.finish() &&
             (!plan.textMoves || out.jdt.finish());
        if (!ok) {
            // Finds the file to blame by asking which writer recorded an error. If neither did,
            // errno is reported under the name of the new .jhr.
            const bool inText = out.jdt.error() != 0;
            failure = {jamNewFileName(files.path[inText ? Jdt : Jhr]), inText            ? out.jdt.error()
                                                                       : out.jhr.error() ? out.jhr.error()
                                                                                         : errno};
        }
    }

    std::vector<std::string> replaced;
    const bool lastReadChanged = !sameRecords(lastRead.data(), lastRead.size() * sizeof lastRead[0], newLastRead.data(),
                                              newLastRead.size() * sizeof lastRead[0]);
    // The index always, and first: a recovery tells by it whether the copy began, and what another program appended
    // behind it since.
    if (ok) {
        ok = writeWholeNew(files.path[Jdx], out.index, failure);
        replaced.emplace_back(kJamExtIndex);
    }
    // Unchanged pointers leave the .jlr out of the replacement altogether.
    if (ok && lastReadChanged) {
        ok = writeWholeNew(files.path[Jlr], newLastRead, failure);
        replaced.emplace_back(kJamExtLastRead);
    }
    if (plan.textMoves) replaced.emplace_back(kJamExtText);
    replaced.emplace_back(kJamExtHeader);
    if (!ok) {
        (void)jamRecoverRewriteLocked(basePath, files.file[Jhr]);  // no marker yet: the copies go
        return writeFailed(failure, "was left as it was");
    }
    // From here on a failure no longer always means the old base: Pending is a replacement that
    // has begun, and jamRecoverRewriteLocked completes it when the base is next opened.
    switch (jamReplaceFiles(basePath, files.file[Jhr], replaced,
                            jamOldIndexOf(index.data(), index.size() * sizeof(JamIndexRecord)), failure)) {
        case JamReplaceResult::Replaced: break;
        case JamReplaceResult::NotStarted: return writeFailed(failure, "was left as it was");
        case JamReplaceResult::Pending: return writeFailed(failure, "is finished by the next program that opens it");
    }
    // In the order of BaseFile. The .jlr is not counted, since its records are changed but none is
    // added or removed.
    const int64_t newSizes[3] = {static_cast<int64_t>(out.jhr.position()),
                                 plan.textMoves ? static_cast<int64_t>(out.jdt.position()) : oldSizes[Jdt],
                                 static_cast<int64_t>(out.index.size() * sizeof(JamIndexRecord))};
    // Added to the caller's total, so several areas can share one counter; it is left untouched on
    // each earlier return.
    for (int i = 0; i < 3; ++i) bytesSaved += oldSizes[i] - newSizes[i];
    printText("Ready\n");
    return JamMaintainResult::Rewritten;
}
