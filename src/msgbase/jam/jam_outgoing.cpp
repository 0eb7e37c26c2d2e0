/*
 * Finds local echomail that still has to go out and marks it sent afterwards. jamFindOutgoing
 * walks the index from a start number and lets readOutgoing judge each stored message through
 * jamReadMessage, which rebuilds the full text. jamMarkSent later looks the number up again under
 * the header lock and either sets the sent bit in place or has replaceText append a new version.
 * Both open the base themselves and close it on every return, so nothing stays open between the
 * two calls.
 */
#include "msgbase/jam/jam_outgoing.h"

#include <cstdio>

#include "common/message/message_record.h"
#include "common/run/log_categories.h"
#include "common/run/logging.h"
#include "common/text/text_compare.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_date.h"
#include "msgbase/jam/jam_file_rollback.h"
#include "msgbase/jam/jam_header_io.h"
#include "msgbase/jam/jam_subfields.h"
#include "msgbase/msg/msg_flags.h"

namespace {

// Index records read at a time; at 8 bytes each, a chunk takes 32 KiB.
constexpr size_t kIndexChunk = 4096;

// Reads the message at hdrOffset into message; true when it is one for Scan.
bool readOutgoing(const JamBases& bases, JamOpenBase& base, uint32_t hdrOffset, uint32_t number,
                  MessageRecord& message) {
    if (!jamReadMessage(bases, base, hdrOffset, number, kJamAttrLocal | kJamAttrTypeEcho,
                        kJamAttrSent | kJamAttrDeleted, message))
        return false;
    // The flags come out of the message text, so this test has to follow the complete read.
    return !(flagsKludgeBits(message.text) & kFlagsLok);
}

// Stores the message's current text as a new version of the message at hdrOffset.
bool replaceText(JamOpenBase& base, const JamIndexRecord& index, uint64_t indexPos, const JamMessageHeader& old,
                 const MessageRecord& message) {
    JamSubfieldBuild build = jamBuildSubfields(message);
    int64_t jdtSize = base.jdt.size();
    int64_t jhrSize = base.jhr.size();
    if (jdtSize < 0 || jhrSize < 0) return false;
    size_t recordSize = sizeof(JamMessageHeader) + build.subfields.size();
    // Added up in 64 bits, as the index and the message header hold 32-bit offsets and a sum in
    // that width could wrap and pass.
    if (uint64_t(jdtSize) + build.text.size() > kJamMaxFileSize || uint64_t(jhrSize) + recordSize > kJamMaxFileSize)
        return false;

    // Starts as a copy, so dates, reply links and the message number carry over; only what depends
    // on the new text, and the attribute, is replaced.
    JamMessageHeader fresh = old;
    fresh.subfieldLen = static_cast<uint32_t>(build.subfields.size());
    fresh.msgIdCrc = build.msgIdCrc;
    fresh.replyCrc = build.replyCrc;
    fresh.offset = static_cast<uint32_t>(jdtSize);
    fresh.txtLen = static_cast<uint32_t>(build.text.size());
    fresh.attribute = (old.attribute & ~kJamAttrDeleted) | kJamAttrSent;
    std::string record(reinterpret_cast<const char*>(&fresh), sizeof fresh);
    record += build.subfields;
    // The message keeps its index position and therefore its number. If the .jhr was 5000 bytes
    // long, the record now names offset 5000 instead of the old header's place.
    JamIndexRecord moved{index.toCrc, static_cast<uint32_t>(jhrSize)};
    // subfieldLen is kept, so the retired header still spans the subfields behind it and a walk
    // through the .jhr lands on the next header.
    JamMessageHeader retired = old;
    retired.attribute |= kJamAttrDeleted;
    retired.txtLen = 0;

    JamFileRollback rollback;
    rollback.remember(base.jdt, jdtSize);
    rollback.remember(base.jhr, jhrSize);
    int64_t indexAt = static_cast<int64_t>(indexPos * sizeof(JamIndexRecord));
    // Text first, then header, then index: the index must not name a header, nor a header a text,
    // that has not been written yet.
    if (!base.jdt.writeFullyAt(build.text.data(), build.text.size(), jdtSize) ||
        !base.jhr.writeFullyAt(record.data(), record.size(), jhrSize) ||
        !base.jdx.writeFullyAt(&moved, sizeof moved, indexAt))
        return false;
    // The old header is retired last. Until the index points at the new version, the old one has
    // to stay a live message.
    if (!jamWriteHeaderOnly(base.jhr, index.hdrOffset, retired)) {
        // The index back on the old header; where that fails too it names the new one, which must then stay: the
        // cut back would leave it pointing past the end of the header file.
        if (!base.jdx.writeFullyAt(&index, sizeof index, indexAt)) rollback.commit();
        return false;
    }
    rollback.commit();
    return true;
}

}  // namespace

// A false return can leave the date and the private bit in message, because both are set before
// the attribute test; readHeader is filled before it as well, so a caller also sees the header of
// a message that was turned down.
bool jamReadMessage(const JamBases& bases, JamOpenBase& base, uint32_t hdrOffset, uint32_t number, uint32_t required,
                    uint32_t excluded, MessageRecord& message, JamMessageHeader* readHeader) {
    message.clear();
    auto stored = jamReadMessageHeader(base.jhr, hdrOffset);
    if (!stored) return false;
    const JamMessageHeader& header = stored->header;
    if (readHeader) *readHeader = header;
    jamDateToMessage(header.dateWritten, message);
    if (header.attribute & kJamAttrPrivate) message.attribute |= kAttrPrivate;
    if ((header.attribute & required) != required || (header.attribute & excluded) != 0) return false;

    // Room for the restored kludge lines and for what the export adds.
    uint64_t needed = uint64_t{header.txtLen} + header.subfieldLen;
    // Checked before the body is allocated, so a huge txtLen in a damaged header costs no memory.
    // The 64-bit sum keeps two large lengths from wrapping to a small one.
    if (needed > message.textCapacity() - kTextReserveBytes) {
        std::fputs("\r", stdout);
        logPrintf(LOG_ALWAYS, "Message too big: message #%u in JAM base %s -> Skipped", number, base.path.c_str());
        return false;
    }
    std::string body(header.txtLen, '\0');
    if (!base.jdt.readFullyAt(body.data(), body.size(), header.offset)) return false;
    jamRestoreSubfields(stored->subfields, body, message);
    cleanText(message.text, bases.settings().cleanUps);
    return true;
}

uint32_t jamFindOutgoing(JamBases& bases, const std::string& basePath, uint32_t startNumber, OutgoingSearch search,
                         MessageRecord& message) {
    bases.closeAll();
    const JamBaseHeader* baseHeader = bases.open(basePath);
    if (!baseHeader) return 0;
    JamOpenBase& base = bases.current();
    uint32_t number = baseHeader->baseMsgNum;
    if (startNumber != 0) {
        if (startNumber < number) {
            bases.closeAll();
            return 0;
        }
        number = startNumber;
    }
    // With BaseMsgNum 10 and startNumber 13 the search begins at record 3; with startNumber 0 it
    // begins at record 0.
    uint64_t position = number - baseHeader->baseMsgNum;
    for (;;) {
        std::vector<JamIndexRecord> records =
            jamReadIndex(base.jdx, position, search == OutgoingSearch::thisNumberOnly ? 1 : kIndexChunk);
        if (records.empty()) break;
        for (const JamIndexRecord& record : records) {
            if (record.hdrOffset != kJamRemovedHeader && readOutgoing(bases, base, record.hdrOffset, number, message)) {
                bases.closeAll();
                return number;
            }
            if (search == OutgoingSearch::thisNumberOnly) {
                std::fputs("\r", stdout);
                bases.closeAll();
                return 0;
            }
            // Removed and rejected records use up a number too. Skipping the increment for them
            // would return a wrong number for every later message.
            ++number;
        }
        position += records.size();
    }
    bases.closeAll();
    return 0;
}

bool jamMarkSent(JamBases& bases, const std::string& basePath, uint32_t number, const MessageRecord& message) {
    bases.closeAll();
    const JamBaseHeader* opened = bases.open(basePath);
    if (!opened || number < opened->baseMsgNum) {
        bases.closeAll();
        return false;
    }
    JamOpenBase& base = bases.current();
    if (!jamHeaderLock(bases, base.jhr)) {
        bases.closeAll();
        return false;
    }
    bool ok = true;
    JamBaseHeader current;
    // BaseMsgNum is read again now that the lock is held: another program may have renumbered the
    // base between opening and locking, and the position must fit the index as it is now.
    if (jamReadBaseHeader(base.jhr, current) && number >= current.baseMsgNum) {
        uint64_t position = number - current.baseMsgNum;
        std::vector<JamIndexRecord> records = jamReadIndex(base.jdx, position, 1);
        JamMessageHeader header;
        if (records.size() == 1 && records[0].hdrOffset != kJamRemovedHeader &&
            jamReadHeaderOnly(base.jhr, records[0].hdrOffset, header)) {
            if (bases.settings().updateTextAfterScan) {
                ok = replaceText(base, records[0], position, header, message);
            } else {
                header.attribute |= kJamAttrSent;
                ok = jamWriteHeaderOnly(base.jhr, records[0].hdrOffset, header);
            }
        }
    }
    if (!ok) logPrintf(LOG_ALWAYS, "Can't mark JAM message #%u sent in %s", number, basePath.c_str());
    // The update stands left of && so that it runs even after a failed write, which may have
    // changed part of the base.
    ok = jamHeaderUpdate(bases, base.jhr) && ok;
    bases.closeAll();
    return ok;
}
