#include "msgbase/jam/jam_write.h"

#include <cinttypes>
#include <cstring>

#include "common/message/message_record.h"
#include "common/run/log_categories.h"
#include "common/run/logging.h"
#include "common/text/crc32.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_damage.h"
#include "msgbase/jam/jam_date.h"
#include "msgbase/jam/jam_file_rollback.h"
#include "msgbase/jam/jam_header_io.h"
#include "msgbase/jam/jam_subfields.h"
#include "platform/clock.h"
#include "platform/directory.h"

namespace {

bool writeFailed(const std::string& basePath, const File& file) {
    logPrintf(LOG_ALWAYS, "Error writing JAM base %s: %s", basePath.c_str(), file.errorText().c_str());
    return false;
}

bool fits(int64_t size, size_t adding) { return static_cast<uint64_t>(size) + adding <= kJamMaxFileSize; }

// Adds the "<base path> <number>" line for Scan; remembered for the roll-back.
bool listForScan(JamBases& bases, const std::string& basePath, uint32_t number, File& list, JamFileRollback& rollback) {
    std::string name = resolveExisting(bases.settings().messageBaseDir, "echomail.jam");
    if (!list.open(name, kOpenWrite | kOpenCreate | kOpenAppend)) return writeFailed(basePath, list);
    int64_t size = list.size();
    if (size < 0) return writeFailed(basePath, list);
    rollback.remember(list, size);
    jamNoteListStart(bases, basePath, name, size);
    std::string line = basePath + " " + std::to_string(number) + "\r\n";
    return list.writeFully(line.data(), line.size()) || writeFailed(basePath, list);
}

JamMessageHeader headerFor(const MessageRecord& message, const JamSubfieldBuild& build, MessageSource source) {
    JamMessageHeader header = jamNewMessageHeader();
    header.subfieldLen = static_cast<uint32_t>(build.subfields.size());
    header.msgIdCrc = build.msgIdCrc;
    header.replyCrc = build.replyCrc;
    header.dateWritten = jamDateOfMessage(message);
    header.dateProcessed = jamDateNow();
    header.attribute = kJamAttrTypeEcho;
    if (message.attribute & kAttrPrivate) header.attribute |= kJamAttrPrivate;
    if (source == MessageSource::local) header.attribute |= kJamAttrLocal;
    header.txtLen = static_cast<uint32_t>(build.text.size());
    return header;
}

// The append proper, with the byte-0 lock held.
bool appendLocked(JamBases& bases, JamOpenBase& base, const MessageRecord& message, MessageSource source) {
    const std::string& path = base.path;
    JamBaseHeader baseHeader;
    if (!jamReadBaseHeader(base.jhr, baseHeader)) return writeFailed(path, base.jhr);
    int64_t jdtSize = base.jdt.size();
    int64_t jhrSize = base.jhr.size();
    int64_t jdxSize = base.jdx.size();
    if (jdtSize < 0 || jhrSize < 0 || jdxSize < 0) return writeFailed(path, jdtSize < 0 ? base.jdt : base.jhr);
    if (jdxSize % sizeof(JamIndexRecord) != 0) {
        logPrintf(LOG_ALWAYS, "JAM index of %s is damaged: %" PRId64 " bytes is no whole number of records",
                  path.c_str(), jdxSize);
        return false;
    }

    JamSubfieldBuild build = jamBuildSubfields(message);
    JamMessageHeader header = headerFor(message, build, source);
    header.messageNumber = static_cast<uint32_t>(jdxSize / sizeof(JamIndexRecord)) + baseHeader.baseMsgNum;
    header.offset = static_cast<uint32_t>(jdtSize);
    size_t recordSize = sizeof header + build.subfields.size();
    if (!fits(jdtSize, build.text.size()) || !fits(jhrSize, recordSize) || !fits(jdxSize, sizeof(JamIndexRecord))) {
        logPrintf(LOG_ALWAYS, "JAM base %s is full (4 GB)", path.c_str());
        return false;
    }

    std::string record(reinterpret_cast<const char*>(&header), sizeof header);
    record += build.subfields;
    JamIndexRecord index{crc32Lower(message.toName.view()), static_cast<uint32_t>(jhrSize)};

    JamBaseMark before{path, jhrSize, jdtSize, jdxSize, {}, 0, baseHeader.activeMsgs, baseHeader.modCounter};
    const JamPlannedAppend planned{path,
                                   jhrSize,
                                   jdtSize,
                                   jdxSize,
                                   static_cast<uint32_t>(record.size()),
                                   header.txtLen,
                                   header.messageNumber,
                                   header.msgIdCrc};
    if (!jamNoteAppendStart(bases, before, planned)) return false;

    File list;  // outlives the roll-back that may cut it
    JamFileRollback rollback;
    rollback.remember(base.jdt, jdtSize);
    rollback.remember(base.jhr, jhrSize);
    rollback.remember(base.jdx, jdxSize);
    if (!base.jdt.writeFullyAt(build.text.data(), build.text.size(), jdtSize)) return writeFailed(path, base.jdt);
    if (!base.jhr.writeFullyAt(record.data(), record.size(), jhrSize)) return writeFailed(path, base.jhr);
    if (!base.jdx.writeFullyAt(&index, sizeof index, jdxSize)) return writeFailed(path, base.jdx);
    if (source == MessageSource::local && !listForScan(bases, path, header.messageNumber, list, rollback)) return false;

    JamBaseHeader updated = baseHeader;
    ++updated.activeMsgs;
    ++updated.modCounter;
    if (!jamWriteBaseHeader(base.jhr, updated)) {
        writeFailed(path, base.jhr);
        jamWriteBaseHeader(base.jhr, baseHeader);
        return false;
    }
    rollback.commit();
    base.header = updated;
    JamBaseMark after{path,
                      jhrSize + static_cast<int64_t>(record.size()),
                      jdtSize + static_cast<int64_t>(build.text.size()),
                      jdxSize + static_cast<int64_t>(sizeof index),
                      {},
                      list ? list.size() : -1,
                      updated.activeMsgs,
                      updated.modCounter};
    jamNoteAppended(bases, after);
    return true;
}

}  // namespace

bool jamWriteMessage(JamBases& bases, const std::string& basePath, const MessageRecord& message, MessageSource source) {
    if (bases.settings().mtAware) yieldProcessor();
    if (jamDamageBeforeAppend(bases, basePath)) return false;
    if (!bases.open(basePath)) return false;
    JamOpenBase& base = bases.current();
    if (!jamHeaderLock(bases, base.jhr)) {
        bases.closeAll();
        return false;
    }
    bool ok = appendLocked(bases, base, message, source);
    jamHeaderUnlock(bases, base.jhr);
    if (!ok) bases.closeAll();
    return ok;
}
