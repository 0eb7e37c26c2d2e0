#include "msgbase/jam/jam_rewrite.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string_view>

#include "common/run/logging.h"
#include "common/text/crc32.h"
#include "common/text/printable_text.h"
#include "msgbase/jam/jam_base.h"
#include "msgbase/jam/jam_lock.h"
#include "msgbase/jam/jam_records.h"
#include "msgbase/jam/jam_stream.h"
#include "platform/file_ops.h"

namespace {

constexpr std::string_view kAllExtensions[] = {kJamExtLastRead, kJamExtIndex, kJamExtText, kJamExtHeader};
constexpr size_t kCompareChunk = size_t{1} << 20;

std::string markerName(const std::string& basePath) { return jamFileName(basePath, kJamExtHeader) + ".replace"; }

bool failed(JamFileError& failure, const std::string& file, int error) {
    failure = {file, error ? error : EIO};
    return false;
}

constexpr std::string_view kIndexLine = "index ", kCounterLine = "counter ";

struct Marker {
    std::vector<std::string> extensions;
    std::optional<JamOldIndex> oldIndex;
    // The modification counter of the base before the rewrite: every writer raises it, so the old index with the
    // old counter is the untouched old base, not a copied index another program appended a like record to.
    std::optional<uint32_t> oldModCounter;
};

// The marker: the extensions, one a line, the old index and counter; it is written whole (synced temporary,
// renamed).
std::string markerText(const Marker& marker) {
    std::string text;
    for (const std::string& extension : marker.extensions) text += extension + "\n";
    if (marker.oldIndex)
        text += std::string(kIndexLine) + std::to_string(marker.oldIndex->size) + " " +
                std::to_string(marker.oldIndex->crc) + "\n";
    if (marker.oldModCounter) text += std::string(kCounterLine) + std::to_string(*marker.oldModCounter) + "\n";
    return text;
}

// None when it cannot be read or names no file: damage is never taken for a copy with nothing to do, which would
// remove the only whole copies.
std::optional<Marker> readMarker(const std::string& marker) {
    std::string text;
    File file;
    if (!file.open(marker, kOpenRead)) return std::nullopt;
    const int64_t size = openFileSize(file);
    if (size <= 0 || size > 4096) return std::nullopt;
    text.resize(static_cast<size_t>(size));
    if (!file.readFully(text.data(), text.size())) return std::nullopt;
    Marker out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        for (std::string_view known : kAllExtensions)
            if (line == known) out.extensions.push_back(line);
        JamOldIndex old;
        if (line.starts_with(kIndexLine) &&
            std::sscanf(line.c_str() + kIndexLine.size(), "%" SCNd64 " %" SCNu32, &old.size, &old.crc) == 2)
            out.oldIndex = old;
        uint32_t counter = 0;
        if (line.starts_with(kCounterLine) &&
            std::sscanf(line.c_str() + kCounterLine.size(), "%" SCNu32, &counter) == 1)
            out.oldModCounter = counter;
    }
    if (out.extensions.empty()) return std::nullopt;
    return out;
}

// The original file of an extension: the locked header file as the caller holds it, the others opened here.
bool openOriginal(const std::string& basePath, const std::string& extension, File& jhr, File& other, File*& original,
                  JamFileError& failure) {
    if (extension == kJamExtHeader) {
        original = &jhr;
        return true;
    }
    const std::string file = jamFileName(basePath, extension);
    if (!other.open(file, kOpenReadWrite | kOpenCreate)) return failed(failure, file, other.error());
    original = &other;
    return true;
}

// The synced .new copy of a file; only a plain file is taken (a link could point anywhere).
bool openCopy(const std::string& file, File& copy, JamFileError& failure) {
    const std::string next = jamNewFileName(file);
    if (!isRegularFile(next)) return failed(failure, next, ENOENT);
    return copy.open(next, kOpenRead) || failed(failure, next, copy.error());
}

bool sameBytes(File& a, File& b, int64_t from, int64_t to) {
    std::vector<char> left(kCompareChunk), right(kCompareChunk);
    for (int64_t at = from; at < to;) {
        const size_t part = static_cast<size_t>(std::min<int64_t>(to - at, static_cast<int64_t>(kCompareChunk)));
        if (!a.readFullyAt(left.data(), part, at) || !b.readFullyAt(right.data(), part, at) ||
            std::memcmp(left.data(), right.data(), part) != 0)
            return false;
        at += static_cast<int64_t>(part);
    }
    return true;
}

// The original already holds its new copy: a program that appended after the copy was finished (before a stop
// removed the marker) only added behind it and changed the counters of the base header.
bool holdsCopy(File& original, File& copy, bool headerFile) {
    const int64_t size = copy.size(), now = original.size();
    if (size < 0 || now < size) return false;
    int64_t from = 0;
    if (headerFile && size >= static_cast<int64_t>(sizeof(JamBaseHeader))) {
        JamBaseHeader mine, theirs;
        if (!copy.readFullyAt(&mine, sizeof mine, 0) || !original.readFullyAt(&theirs, sizeof theirs, 0)) return false;
        theirs.activeMsgs = mine.activeMsgs;
        theirs.modCounter = mine.modCounter;
        if (std::memcmp(&mine, &theirs, sizeof mine) != 0) return false;
        from = sizeof mine;
    }
    return sameBytes(original, copy, from, size);
}

enum class Cut { ToCopy, Keep };

// Cut to the copy's length first (what the original held is no longer needed once the marker exists), then
// written from the start, header first, and synced. Kept uncut where another program appended behind the copy.
bool copyInto(File& original, File& copy, const std::string& file, Cut cut, JamFileError& failure) {
    const int64_t size = copy.size();
    if (size < 0) return failed(failure, jamNewFileName(file), copy.error());
    if ((cut == Cut::ToCopy && !original.truncate(size)) || original.seek(0) != 0)
        return failed(failure, file, original.error());
    JamWriter writer;
    writer.attach(original);
    if (!writer.copyFrom(copy, 0, static_cast<uint64_t>(size)) || !writer.finish())
        return failed(failure, file, writer.error());
    return true;
}

struct Opened {
    std::string file;
    File other, copy;
    File* original = nullptr;
    bool headerFile = false;
};

// The CRC of the first size bytes of a file; none when they cannot be read.
std::optional<uint32_t> prefixCrc(File& file, int64_t size) {
    std::vector<uint8_t> chunk(kCompareChunk);
    uint32_t crc = kCrc32Start;
    for (int64_t at = 0; at < size;) {
        const size_t part = static_cast<size_t>(std::min<int64_t>(size - at, static_cast<int64_t>(kCompareChunk)));
        if (!file.readFullyAt(chunk.data(), part, at)) return std::nullopt;
        crc = crc32Update(crc, std::span<const uint8_t>(chunk.data(), part));
        at += static_cast<int64_t>(part);
    }
    return crc;
}

// Another program appended to the base after a stop and before the copy began: the index still begins with the
// old one (the copy cuts it to the new length first) and is longer. Not to be told where the new index is the old.
bool appendedBeforeCopying(Opened& index, const std::optional<JamOldIndex>& old) {
    if (!old) return false;
    const int64_t now = index.original->size(), copy = index.copy.size();
    if (now <= old->size || copy < 0) return false;
    if (copy == old->size && prefixCrc(index.copy, copy) == old->crc) return false;
    return prefixCrc(*index.original, old->size) == old->crc;
}

enum class Copied { In, AlreadyIn, LeftAsItIs, Overlapped, Failed };

// What another program appended behind the copied index: index records past the copy's, each header at or beyond
// the copy's .jhr and each text at or beyond the copy's .jdt, so their offsets stay valid once the copy is in.
struct Foreign {
    int64_t headerEnd = 0;  // the copy's .jhr size: where a gap up to their first header begins
    int64_t firstHeader = 0;
    uint32_t live = 0;  // their messages not deleted
};
enum class ForeignCheck { None, Found, Overlaps };

Opened* opened(std::vector<Opened>& files, const std::string& basePath, const char* extension) {
    for (Opened& f : files)
        if (f.file == jamFileName(basePath, extension)) return &f;
    return nullptr;
}

// The base as it was before the copy began, untouched: its old index and its old counter.
bool untouched(Opened& index, File& jhr, const Marker& marker) {
    if (!marker.oldIndex || index.original->size() != marker.oldIndex->size ||
        prefixCrc(*index.original, marker.oldIndex->size) != marker.oldIndex->crc)
        return false;
    JamBaseHeader now;
    return !marker.oldModCounter || (jhr.readFullyAt(&now, sizeof now, 0) && now.modCounter == *marker.oldModCounter);
}

ForeignCheck foreignAppends(std::vector<Opened>& files, const std::string& basePath, const Marker& marker,
                            Foreign& out) {
    Opened* index = opened(files, basePath, kJamExtIndex);
    Opened* header = opened(files, basePath, kJamExtHeader);
    if (!index || !header) return ForeignCheck::None;
    const int64_t now = index->original->size(), copy = index->copy.size();
    if (copy < 0 || now <= copy || (now - copy) % static_cast<int64_t>(sizeof(JamIndexRecord)) != 0 ||
        !sameBytes(*index->original, index->copy, 0, copy) || untouched(*index, *header->original, marker))
        return ForeignCheck::None;
    Opened* text = opened(files, basePath, kJamExtText);
    const int64_t textEnd = text ? text->copy.size() : 0;  // texts that do not move are never overlapped
    out.headerEnd = header->copy.size();
    out.firstHeader = header->original->size();
    if (out.headerEnd < 0 || textEnd < 0) return ForeignCheck::Overlaps;
    for (int64_t at = copy; at < now; at += static_cast<int64_t>(sizeof(JamIndexRecord))) {
        JamIndexRecord record;
        if (!index->original->readFullyAt(&record, sizeof record, at)) return ForeignCheck::Overlaps;
        if (record.hdrOffset == kJamRemovedHeader) continue;
        JamMessageHeader theirs;
        if (record.hdrOffset < out.headerEnd ||
            !header->original->readFullyAt(&theirs, sizeof theirs, record.hdrOffset) ||
            std::memcmp(theirs.signature, kJamSignature, sizeof kJamSignature) != 0 ||
            (text && theirs.txtLen > 0 && theirs.offset < textEnd))
            return ForeignCheck::Overlaps;
        out.firstHeader = std::min<int64_t>(out.firstHeader, record.hdrOffset);
        out.live += (theirs.attribute & kJamAttrDeleted) == 0;
    }
    // A gap too small for a header could not be skipped by a program walking the headers.
    const int64_t gap = out.firstHeader - out.headerEnd;
    if (gap > 0 && gap < static_cast<int64_t>(sizeof(JamMessageHeader))) return ForeignCheck::Overlaps;
    return ForeignCheck::Found;
}

// Once the copy is in: the gap between it and their first header becomes one deleted header (the old headers
// there would be walked as messages), and the count of the base is the copy's and theirs. Done again by a rerun.
bool keepForeign(File& jhr, File& jhrCopy, const Foreign& foreign, const std::string& file, JamFileError& failure) {
    const int64_t gap = foreign.firstHeader - foreign.headerEnd;
    if (gap > 0) {
        JamMessageHeader filler{};
        std::memcpy(filler.signature, kJamSignature, sizeof kJamSignature);
        filler.revision = 1;
        filler.subfieldLen = static_cast<uint32_t>(gap - static_cast<int64_t>(sizeof filler));
        filler.attribute = kJamAttrDeleted;
        filler.msgIdCrc = filler.replyCrc = filler.passwordCrc = kJamNoCrc;
        if (!jhr.writeFullyAt(&filler, sizeof filler, foreign.headerEnd)) return failed(failure, file, jhr.error());
        const std::vector<char> zeros(static_cast<size_t>(std::min<int64_t>(filler.subfieldLen, kCompareChunk)));
        for (int64_t at = foreign.headerEnd + static_cast<int64_t>(sizeof filler); at < foreign.firstHeader;) {
            const size_t part = static_cast<size_t>(std::min<int64_t>(foreign.firstHeader - at, kCompareChunk));
            if (!jhr.writeFullyAt(zeros.data(), part, at)) return failed(failure, file, jhr.error());
            at += static_cast<int64_t>(part);
        }
    }
    JamBaseHeader mine, theirs;
    if (!jhrCopy.readFullyAt(&mine, sizeof mine, 0)) return failed(failure, jamNewFileName(file), jhrCopy.error());
    if (!jhr.readFullyAt(&theirs, sizeof theirs, 0)) return failed(failure, file, jhr.error());
    theirs.activeMsgs = mine.activeMsgs + foreign.live;
    theirs.modCounter = std::max(mine.modCounter, theirs.modCounter) + 1;
    if (!jhr.writeFullyAt(&theirs, sizeof theirs, 0) || !jhr.sync()) return failed(failure, file, jhr.error());
    return true;
}

// Copies every listed file in, in the order listed. A recovery (finishedMayStand) leaves alone files that all hold
// their copies already, and a base another program appended to before the copy began.
Copied copyAll(const std::string& basePath, File& jhr, const Marker& marker, bool finishedMayStand,
               JamFileError& failure) {
    std::vector<Opened> files(marker.extensions.size());
    for (size_t i = 0; i < marker.extensions.size(); ++i) {
        Opened& f = files[i];
        f.file = jamFileName(basePath, marker.extensions[i]);
        f.headerFile = marker.extensions[i] == kJamExtHeader;
        if (!openOriginal(basePath, marker.extensions[i], jhr, f.other, f.original, failure) ||
            !openCopy(f.file, f.copy, failure))
            return Copied::Failed;
    }
    // Only a recovery meets another program's appends: the rewrite itself holds the lock throughout.
    Foreign foreign;
    ForeignCheck check = ForeignCheck::None;
    if (finishedMayStand) {
        const bool held = std::all_of(files.begin(), files.end(),
                                      [](Opened& f) { return holdsCopy(*f.original, f.copy, f.headerFile); });
        if (!held && !files.empty() && marker.extensions.front() == kJamExtIndex &&
            appendedBeforeCopying(files.front(), marker.oldIndex))
            return Copied::LeftAsItIs;
        check = foreignAppends(files, basePath, marker, foreign);
        if (check == ForeignCheck::Overlaps && !held) return Copied::Overlapped;
        if (held) {
            Opened* header = opened(files, basePath, kJamExtHeader);
            if (check == ForeignCheck::Found && !keepForeign(jhr, header->copy, foreign, header->file, failure))
                return Copied::Failed;
            return Copied::AlreadyIn;
        }
    }
    // Their records are behind the copy in every file but the lastread one, which they do not append to.
    Opened* lastRead = opened(files, basePath, kJamExtLastRead);
    for (Opened& f : files) {
        const Cut cut = check == ForeignCheck::Found && &f != lastRead ? Cut::Keep : Cut::ToCopy;
        if (!copyInto(*f.original, f.copy, f.file, cut, failure)) return Copied::Failed;
    }
    if (check == ForeignCheck::Found) {
        Opened* header = opened(files, basePath, kJamExtHeader);
        if (!keepForeign(jhr, header->copy, foreign, header->file, failure)) return Copied::Failed;
    }
    return Copied::In;
}

void removeNewFiles(const std::string& basePath) {
    for (std::string_view extension : kAllExtensions) {
        const std::string next = jamNewFileName(jamFileName(basePath, extension));
        struct stat status {};
        if (::lstat(next.c_str(), &status) == 0) (void)deleteFile(next);
    }
}

bool anyNewFile(const std::string& basePath) {
    for (std::string_view extension : kAllExtensions) {
        struct stat status {};
        if (::lstat(jamNewFileName(jamFileName(basePath, extension)).c_str(), &status) == 0) return true;
    }
    return false;
}

// The marker goes first: without it a stop leaves only stray copies, which the next recovery removes.
bool finish(const std::string& basePath, JamFileError& failure) {
    const std::string marker = markerName(basePath);
    Status removed = deleteFile(marker);
    if (removed) removed = syncDirectoryOf(marker);
    if (!removed) return failed(failure, marker, removed.errorNumber());
    removeNewFiles(basePath);
    return true;
}

JamRecovery notCompleted(const std::string& basePath, const std::string& file, const char* error) {
    logPrintf(LOG_ALWAYS, "*** Can't complete the rewrite of JAM base %s: %s [%s]", printableText(basePath).c_str(),
              printableText(file).c_str(), error);
    return JamRecovery::Failed;
}

Copied complete(const std::string& basePath, File& jhr, const Marker& marker, bool finishedMayStand,
                JamFileError& failure) {
    const Copied copied = copyAll(basePath, jhr, marker, finishedMayStand, failure);
    if (copied == Copied::Failed || copied == Copied::Overlapped) return copied;
    if (!finish(basePath, failure)) return Copied::Failed;
    return copied;
}

}  // namespace

std::string jamNewFileName(const std::string& file) { return file + ".new"; }

JamOldIndex jamOldIndexOf(const void* records, size_t bytes) {
    return {static_cast<int64_t>(bytes),
            crc32Update(kCrc32Start, std::span<const uint8_t>(static_cast<const uint8_t*>(records), bytes))};
}

JamReplaceResult jamReplaceFiles(const std::string& basePath, File& jhr, const std::vector<std::string>& extensions,
                                 JamOldIndex oldIndex, JamFileError& failure) {
    Marker planned{extensions, oldIndex, std::nullopt};
    JamBaseHeader before;
    if (jhr.readFullyAt(&before, sizeof before, 0)) planned.oldModCounter = before.modCounter;
    const std::string marker = markerName(basePath);
    Status written = syncDirectoryOf(marker);
    if (written) written = replaceFileAtomic(marker, markerText(planned));
    if (!written) {
        failed(failure, marker, written.errorNumber() ? written.errorNumber() : errno);
        // A marker that reached its name is whole (it is renamed into place); only its directory was not synced.
        if (!isRegularFile(marker)) {
            removeNewFiles(basePath);
            return JamReplaceResult::NotStarted;
        }
    }
    if (failure.error == 0 && complete(basePath, jhr, planned, false, failure) != Copied::Failed)
        return JamReplaceResult::Replaced;
    // A failing disk may take the second attempt; the first failure is the one reported.
    JamFileError again;
    return complete(basePath, jhr, planned, false, again) != Copied::Failed ? JamReplaceResult::Replaced
                                                                            : JamReplaceResult::Pending;
}

JamRecovery jamRecoverRewriteLocked(const std::string& basePath, File& jhr) {
    const std::string marker = markerName(basePath);
    if (!isRegularFile(marker)) {
        if (!anyNewFile(basePath)) return JamRecovery::Nothing;
        removeNewFiles(basePath);
        return JamRecovery::Completed;
    }
    logPrintf(LOG_ALWAYS, "Completing the interrupted rewrite of JAM base %s", printableText(basePath).c_str());
    const std::optional<Marker> planned = readMarker(marker);
    if (!planned) return notCompleted(basePath, marker, "it cannot be read or names no file");
    JamFileError failure;
    switch (complete(basePath, jhr, *planned, true, failure)) {
        case Copied::In:
        case Copied::AlreadyIn: return JamRecovery::Completed;
        case Copied::LeftAsItIs:
            logPrintf(LOG_ALWAYS,
                      "JAM base %s was written by another program after its maintenance stopped; it stays as it is",
                      printableText(basePath).c_str());
            return JamRecovery::Completed;
        case Copied::Overlapped:
            return notCompleted(basePath, jamFileName(basePath, kJamExtHeader),
                                "another program appended over its copy; everything is left on disk");
        case Copied::Failed: break;
    }
    return notCompleted(basePath, failure.file, std::strerror(failure.error));
}

JamRecovery jamRecoverRewrite(const std::string& basePath, int64_t lockWaitMs) {
    const bool marked = isRegularFile(markerName(basePath));
    if (!marked && !anyNewFile(basePath)) return JamRecovery::Nothing;
    const std::string header = jamFileName(basePath, kJamExtHeader);
    File jhr;
    if (!jhr.open(header, kOpenReadWrite | (marked ? kOpenCreate : 0))) {
        if (marked) return notCompleted(basePath, header, jhr.errorText().c_str());
        // No base any more, so no maintenance of it can be running: the copies are only in the way.
        removeNewFiles(basePath);
        return JamRecovery::Completed;
    }
    switch (jamLockWaiting(jhr, lockWaitMs)) {
        case LockResult::Locked:
        case LockResult::Unsupported: break;  // nothing to wait for where nothing locks
        case LockResult::Busy:
            logPrintf(LOG_ALWAYS, "*** JAM base %s stayed locked; what its maintenance left is not finished yet",
                      printableText(basePath).c_str());
            return JamRecovery::Busy;
        case LockResult::Failed: return notCompleted(basePath, header, std::strerror(errno));
    }
    return jamRecoverRewriteLocked(basePath, jhr);  // the lock ends with jhr
}
