/*
 * Keeps one record file open under an exclusive lock and moves fixed-size records between it and a
 * single buffer in memory. Opening locks the file, checks or creates its header, converts it when
 * the record size calls for that, and only then allocates the buffer. A caller reads a record,
 * edits it in the buffer and writes it back before reading another. Changes set a flag that makes
 * closing rewrite the header and fit the file length to the record count.
 */
#include "config/records/record_file.h"

#include "common/run/fatal_exit.h"

#include "config/records/record_conversion.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/locks.h"
#include "platform/program_exit.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Files renamed over the path between our open and our lock (a conversion by another
// process) would leave us holding a file nobody will see again.
bool pathNamesFile(const File& file, const std::string& path) {
    struct stat opened {
    }, named{};
    return fstat(file.fd(), &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

File openLocked(const std::string& path, mode_t mode) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        File file = openExclusive(path, kOpenReadWrite | kOpenCreate, mode);
        // A failed open is returned at once with its own error; only a lock won on a file that has
        // since been replaced leads to another attempt.
        if (!file || pathNamesFile(file, path)) return file;
    }
    // Three replaced files in a row count as a held lock: openRecordFile turns this errno into
    // busy.
    return File::failed(EWOULDBLOCK);
}

uint32_t now32() { return static_cast<uint32_t>(timeNow()); }

}  // namespace

std::string_view recordFileStatusText(RecordFileStatus status) {
    switch (status) {
        case RecordFileStatus::ok: return "ok";
        case RecordFileStatus::badKind: return "not a record file kind";
        case RecordFileStatus::badMaxExports: return "max exports out of range";
        case RecordFileStatus::alreadyOpen: return "already open";
        case RecordFileStatus::openFailed: return "cannot open or create";
        case RecordFileStatus::busy: return "in use by another program";
        case RecordFileStatus::shortHeader: return "short header";
        case RecordFileStatus::badSignature: return "bad signature";
        case RecordFileStatus::badHeaderSize: return "bad header size";
        case RecordFileStatus::wrongFileType: return "wrong file type";
        case RecordFileStatus::recordSizeRefused: return "record size not accepted";
        case RecordFileStatus::conversionFailed: return "conversion failed";
        case RecordFileStatus::ioError: return "read or write error";
    }
    return "unknown";
}

std::string RecordFile::failureDetail(RecordFileStatus status) const {
    if (error_ != 0 || status == RecordFileStatus::ok) return fileFailureDetail(path_, error_);
    return fileFailureDetail(path_, recordFileStatusText(status));
}

RecordFile::~RecordFile() {
    // Closed as closeRecordFile closes, whose failure the owner asks for by calling it itself.
    if (!unwindingForExit()) static_cast<void>(closeRecordFile());
}

// This object's own file is finished first, because its pending header and length would be lost
// once the members are overwritten.
RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
    if (this != &other) {
        static_cast<void>(closeRecordFile());  // as the destructor: an owner that cares closes it first
        file_ = std::move(other.file_);
        path_ = std::move(other.path_);
        kind_ = other.kind_;
        maxExports_ = other.maxExports_;
        header_ = other.header_;
        buffer_ = std::move(other.buffer_);
        headerChanged_ = other.headerChanged_;
        error_ = other.error_;
    }
    return *this;
}

// Returns the object to the closed state but keeps path_ and error_, so failureDetail still works
// after a failed open.
RecordFileStatus RecordFile::fail(RecordFileStatus status) {
    static_cast<void>(file_.close());  // given up: the status says why
    buffer_.clear();
    buffer_.shrink_to_fit();
    header_ = {};
    headerChanged_ = false;
    return status;
}

// Returns false so that callers can write "call || ioFailed()". The errno is copied here because
// fail closes file_ afterwards.
bool RecordFile::ioFailed() {
    error_ = file_.error();
    return false;
}

RecordFileStatus RecordFile::openRecordFile(const std::string& systemDir, RecordFileKind kind,
                                            const RecordFileOptions& options) {
    if (isOpen()) return RecordFileStatus::alreadyOpen;
    const int kindNumber = static_cast<int>(kind);
    // Kind 0, the configuration, is turned away here, and no number outside the kind table gets as
    // far as indexing it.
    if (kindNumber < 1 || kindNumber > 3) return RecordFileStatus::badKind;
    if (isAreaKind(kind) && (options.maxExports < kMinExportsLimit || options.maxExports > kMaxExportsLimit))
        return RecordFileStatus::badMaxExports;

    // The checks above change no member, so a refused second open does not disturb the file
    // already held.
    kind_ = kind;
    maxExports_ = options.maxExports;
    error_ = 0;
    headerChanged_ = false;
    path_ = resolveExisting(systemDir, recordKindInfo(kind).fileName);
    file_ = openLocked(path_, kind == RecordFileKind::nodes ? kSecretFileMode : kSharedFileMode);
    if (!file_) {
        error_ = file_.error();
        return error_ == EWOULDBLOCK ? RecordFileStatus::busy : RecordFileStatus::openFailed;
    }
    RecordFileStatus status = validateAndConvert(expectedRecordSize(kind, maxExports_), options);
    if (status != RecordFileStatus::ok) return fail(status);
    buffer_.assign(recordKindInfo(kind).bufferSize, 0);
    return RecordFileStatus::ok;
}

// Loops so that a converted file passes the same checks as a freshly opened one. The second pass
// may not convert again, which bounds the loop.
RecordFileStatus RecordFile::validateAndConvert(uint16_t expected, const RecordFileOptions& options) {
    bool mayConvert = true;
    for (;;) {
        int64_t size = file_.size();
        if (size < 0) return ioFailed(), RecordFileStatus::ioError;
        // A file just created by the open is empty too; it gets a header with no records and equal
        // creation and update times.
        if (size == 0) {
            const uint32_t t = now32();
            header_ = makeRecordFileHeader(kind_, expected, t, t, 0);
            return writeHeader() ? RecordFileStatus::ok : RecordFileStatus::ioError;
        }
        if (!file_.readFullyAt(&header_, sizeof header_, 0)) return ioFailed(), RecordFileStatus::shortHeader;
        if (std::memcmp(header_.versionText.c_str(), kRecordFileMagic.data(), kRecordFileMagic.size()) != 0)
            return RecordFileStatus::badSignature;
        // A longer header is accepted, since recordOffset works from the stored size.
        if (header_.headerSize < kRecordHeaderSize) return RecordFileStatus::badHeaderSize;
        if (header_.fileType != recordKindInfo(kind_).fileType) return RecordFileStatus::wrongFileType;

        // For nodes 256 is expected: a stored 300 is used as it is, and 200 is refused outside
        // upgrade mode. An area file with larger records than expected is converted in either
        // mode.
        const uint16_t stored = header_.recordSize;
        if (stored == expected) return RecordFileStatus::ok;
        // Larger node records are used as they are: only their known part is touched.
        if (kind_ == RecordFileKind::nodes && stored > expected) return RecordFileStatus::ok;
        if (!mayConvert) return RecordFileStatus::recordSizeRefused;
        // Outside upgrade mode only area files are converted, and only to smaller records.
        if (!options.upgradeMode && (stored < expected || !isAreaKind(kind_)))
            return RecordFileStatus::recordSizeRefused;

        RecordConversion conversion;
        conversion.kind = kind_;
        conversion.recordSize = expected;
        conversion.maxExports = maxExports_;
        // A record smaller than the current layout with the fewest exports cannot be in that
        // layout, so its export list is converted as well.
        conversion.upgradeExports =
            options.upgradeMode && isAreaKind(kind_) && stored < areaRecordSize(kMinExportsLimit);
        File converted;
        if (!convertRecordFile(file_, path_, header_, conversion, converted, error_))
            return RecordFileStatus::conversionFailed;
        file_ = std::move(converted);
        mayConvert = false;
    }
}

// Uses the sizes stored in the file, not the current ones: with a 50-byte header and 256-byte
// records, record 2 starts at 50 + 2 * 256 = 562.
int64_t RecordFile::recordOffset(size_t n) const {
    return static_cast<int64_t>(header_.headerSize) + static_cast<int64_t>(n) * header_.recordSize;
}

// A stored node record of 300 bytes gives 256, the buffer size; an area record shorter than the
// buffer gives its stored size.
size_t RecordFile::knownBytes() const { return std::min<size_t>(header_.recordSize, buffer_.size()); }

bool RecordFile::readRecord(size_t n) {
    if (!isOpen()) return false;
    const size_t count = knownBytes();
    // Clears the part of the buffer the file does not fill, so earlier contents cannot pass for
    // data of this record.
    std::fill(buffer_.begin() + static_cast<ptrdiff_t>(count), buffer_.end(), uint8_t{0});
    return file_.readFullyAt(buffer_.data(), count, recordOffset(n)) || ioFailed();
}

// Does not raise the record count. Closing cuts the file to that count, so a record written past
// it is kept only if setRecordCount covers it before then.
bool RecordFile::writeRecord(size_t n) {
    if (!isOpen()) return false;
    std::memcpy(buffer_.data(), recordKindInfo(kind_).signature.data(), 2);
    headerChanged_ = true;
    return file_.writeFullyAt(buffer_.data(), knownBytes(), recordOffset(n)) || ioFailed();
}

bool RecordFile::moveRecord(size_t from, size_t to, std::vector<uint8_t>& scratch) {
    return (file_.readFullyAt(scratch.data(), scratch.size(), recordOffset(from)) &&
            file_.writeFullyAt(scratch.data(), scratch.size(), recordOffset(to))) ||
           ioFailed();
}

bool RecordFile::insertRecord(size_t n) {
    // The stored count has 16 bits, and one more record would wrap it to 0.
    if (!isOpen() || n > header_.recordCount || header_.recordCount == UINT16_MAX) return false;
    // Set before the first move: if a move fails, closing still cuts the file back to the old
    // count.
    headerChanged_ = true;
    // Whole stored records move, so bytes this version does not know travel with them.
    std::vector<uint8_t> scratch(header_.recordSize);
    // Runs from the end down so that each record is copied before its place is overwritten: with 3
    // records and n = 1, record 2 goes to 3, then 1 to 2.
    for (size_t i = header_.recordCount; i > n; --i)
        if (!moveRecord(i - 1, i, scratch)) return false;
    std::memcpy(buffer_.data(), recordKindInfo(kind_).signature.data(), 2);
    // Clears what the last move left, so in records larger than the buffer the unknown tail of the
    // new one is zero.
    std::fill(scratch.begin(), scratch.end(), uint8_t{0});
    std::copy_n(buffer_.begin(), knownBytes(), scratch.begin());
    if (!file_.writeFullyAt(scratch.data(), scratch.size(), recordOffset(n))) return ioFailed();
    ++header_.recordCount;
    header_.updateTime = now32();
    return writeHeader();
}

bool RecordFile::deleteRecord(size_t n) {
    if (!isOpen() || n >= header_.recordCount) return false;
    headerChanged_ = true;
    std::vector<uint8_t> scratch(header_.recordSize);
    // Runs upwards, the reverse of insertRecord: with 4 records and n = 1, record 2 goes to 1,
    // then 3 to 2. The old last place is then a duplicate, which the cut removes.
    for (size_t i = n + 1; i < header_.recordCount; ++i)
        if (!moveRecord(i, i - 1, scratch)) return false;
    --header_.recordCount;
    header_.updateTime = now32();
    return fitFileToCount() && writeHeader();
}

bool RecordFile::setRecordCount(uint16_t count) {
    if (!isOpen()) return false;
    // Changes only the header in memory; nothing reaches the file yet.
    header_.recordCount = count;
    headerChanged_ = true;
    return true;
}

bool RecordFile::writeHeader() {
    // Only the 50 known bytes: a longer stored header keeps the rest.
    return file_.writeFullyAt(&header_, sizeof header_, 0) || ioFailed();
}

bool RecordFile::fitFileToCount() { return file_.truncate(recordOffset(header_.recordCount)) || ioFailed(); }

bool RecordFile::closeRecordFile() {
    if (!isOpen()) return false;
    bool ok = true;
    // A file that was only read is closed without a write, so its update time stays.
    if (headerChanged_) {
        header_.updateTime = now32();
        ok = writeHeader() && fitFileToCount();
    }
    // Closes even when the writes above failed, so the file is not kept open by an error.
    if (!file_.close()) ok = ioFailed();
    static_cast<void>(fail(RecordFileStatus::ok));  // only the reset
    return ok;
}
