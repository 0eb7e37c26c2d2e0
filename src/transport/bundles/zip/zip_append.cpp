/*
 * Rewrites a zip bundle with one file added: the old directory is parsed, the kept members are
 * copied byte for byte with their packed data, the new member is deflated behind them, and a fresh
 * directory and end record close the file. appendToZip drives this: readDirectory fills an
 * OldBundle, createTemporary opens the output, and writeBundle runs copyRange, writeMember and
 * centralRecord along that output's file position. The old file is only read; the rename at the
 * end is the one step that changes the bundle. Failures travel up as a ZipAppendResult with a
 * non-empty error text.
 */
#include "transport/bundles/zip/zip_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kMaxCommentSize = 0xFFFF;
// Bounds the buffer that readDirectory allocates from a size field it has just read out of the
// file.
constexpr uint32_t kMaxDirectorySize = 64u * 1024 * 1024;
// 0xFFFF in the 16-bit count points to zip64 records, so 65534 is the most the plain end record
// can say. appendToZip turns away a bundle that already holds that many, because it adds one.
constexpr uint16_t kMaxEntries = 0xFFFF - 1;  // without the zip64 records
constexpr uint16_t kMadeByUnix = 0x031E;
constexpr uint16_t kNeededDeflate = 20;
constexpr uint16_t kMethodDeflate = 8;
constexpr size_t kChunk = 256 * 1024;
// zlib's fastest family of levels: on packet text level 3 deflates about 3.4 times as fast as zip's level 6, for
// bundles about a tenth larger; packing was most of a hub's toss.
constexpr int kDeflateLevel = 3;

// Zip fields are little-endian and unaligned, so they are put together byte by byte: 50 4b 05 06
// reads as 0x4b50 and 0x0605, together 0x06054b50.
uint16_t get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const unsigned char* p) { return get16(p) | static_cast<uint32_t>(get16(p + 2)) << 16; }
void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// A member of the old bundle: its central record (offset patched on copy) and where its local record lies.
struct OldMember {
    std::string central;
    std::string name;
    uint32_t offset = 0;
    uint32_t end = 0;  // the next local record or the directory
};

struct OldBundle {
    std::vector<OldMember> members;
    mode_t mode = 0;
};

// The text must not be empty, since ok() takes an empty one for success.
ZipAppendResult failure(std::string what) { return {std::move(what)}; }

ZipAppendResult readDirectory(File& file, int64_t size, OldBundle& old) {
    const size_t tail = static_cast<size_t>(std::min<int64_t>(size, kEndRecordSize + kMaxCommentSize));
    std::vector<unsigned char> buffer(tail);
    if (!file.readFullyAt(buffer.data(), tail, size - static_cast<int64_t>(tail))) return failure("cannot read it");
    size_t at = tail;
    bool found = false;
    while (at >= kEndRecordSize && !found) {
        at -= 1;
        // The comment length at offset 20 must reach exactly to the end of the file, so stray
        // signature bytes are passed over unless their length field fits too. With a 5-byte
        // comment the record starts 22 + 5 = 27 bytes before the end.
        if (at + kEndRecordSize <= tail && get32(&buffer[at]) == kEndSignature &&
            at + kEndRecordSize + get16(&buffer[at + 20]) == tail)
            found = true;
    }
    if (!found) return failure("it is not a zip archive");
    const unsigned char* end = &buffer[at];
    const uint16_t entries = get16(end + 10);
    const uint32_t directorySize = get32(end + 12), directoryOffset = get32(end + 16);
    // Only one-disk archives pass: both disk numbers are 0 and the two entry counts agree. The
    // directory must end at or before the end record; the sum is made in 64 bits because two
    // 32-bit fields can overflow 32.
    if (get16(end + 4) != 0 || get16(end + 6) != 0 || entries != get16(end + 8) || entries > kMaxEntries ||
        directorySize > kMaxDirectorySize ||
        int64_t{directoryOffset} + directorySize > size - static_cast<int64_t>(tail - at))
        return failure("its directory cannot be extended");
    std::vector<unsigned char> directory(directorySize);
    if (!file.readFullyAt(directory.data(), directory.size(), directoryOffset)) return failure("cannot read it");
    size_t pos = 0;
    for (uint16_t i = 0; i < entries; ++i) {
        if (pos + kCentralHeaderSize > directory.size() || get32(&directory[pos]) != kCentralSignature)
            return failure("its directory is damaged");
        const unsigned char* h = &directory[pos];
        // Name, extra field and comment follow the fixed 46 bytes: a 12-byte name, a 24-byte extra
        // field and no comment make 82.
        const size_t length = kCentralHeaderSize + get16(h + 28) + get16(h + 30) + get16(h + 32);
        const uint32_t offset = get32(h + 42);
        // A local record has to start before the directory. A packed size of 0xFFFFFFFF says that
        // the real one is in a zip64 extra field, which is not handled here.
        if (pos + length > directory.size() || offset >= directoryOffset || get32(h + 20) == 0xFFFFFFFF)
            return failure("its directory is damaged");
        OldMember m;
        m.central.assign(reinterpret_cast<const char*>(h), length);
        m.name.assign(reinterpret_cast<const char*>(h + kCentralHeaderSize), get16(h + 28));
        m.offset = offset;
        old.members.push_back(std::move(m));
        pos += length;
    }
    // Each local record reaches to the next one; the members are in the file's order in every zip we extend.
    for (size_t i = 0; i < old.members.size(); ++i) {
        // With members at 0 and 500 and the directory at 900, the ranges are 0-500 and 500-900. A
        // range takes in whatever follows the packed data, such as a data descriptor, so no local
        // header has to be parsed.
        old.members[i].end = i + 1 < old.members.size() ? old.members[i + 1].offset : directoryOffset;
        if (old.members[i].end < old.members[i].offset) return failure("its members are out of order");
    }
    return {};
}

// The temporary bundle, created as a new file is (the umask decides its mode).
bool createTemporary(const std::string& dir, File& file, std::string& path) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::minstd_rand pick(seed());
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = "zi";
        for (int i = 0; i < 6; ++i) name += kLetters[pick() % (sizeof kLetters - 1)];
        path = joinPath(dir, name);
        if (file.open(path, kOpenReadWrite | kOpenCreate | kOpenExclusive)) return true;
        // A taken name leads to another try; any other error ends the search, with errno left for
        // appendToZip's message.
        if (errno != EEXIST) return false;
    }
    return false;
}

// Reads by position but writes at the output's current position, so the kept members close up
// behind each other. The buffer must not be empty, or the loop would not advance; an empty range
// succeeds without a read.
bool copyRange(File& from, File& to, uint32_t offset, uint32_t end, std::vector<char>& buffer) {
    while (offset < end) {
        const size_t n = std::min<size_t>(buffer.size(), end - offset);
        if (!from.readFullyAt(buffer.data(), n, offset) || !to.writeFully(buffer.data(), n)) return false;
        offset += static_cast<uint32_t>(n);
    }
    return true;
}

// Packs local time into the two DOS words, with seconds halved to fit 5 bits. 13:45:30 gives
// 13<<11 | 45<<5 | 15 = 0x6DAF, and 2024-03-05 gives 44<<9 | 3<<5 | 5 = 0x5865. Years before 1980
// have no encoding. localtime_r is needed because localtime shares one static buffer between
// threads.
void dosTime(time_t when, uint16_t& time, uint16_t& date) {
    std::tm t{};
    if (localtime_r(&when, &t) == nullptr || t.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1;  // 1980-01-01
        return;
    }
    time = static_cast<uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
    date = static_cast<uint16_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

// crc, packed and size stay 0 until writeMember has read the whole file, so centralRecord has to
// come after it.
struct NewMember {
    std::string name;
    uint16_t time = 0, date = 0;
    uint32_t crc = 0, packed = 0, size = 0;
    mode_t mode = 0;
};

// The fields the local header and the central record share, from the version needed to the extra length.
void putCommonFields(std::string& out, const NewMember& m) {
    put16(out, kNeededDeflate);
    put16(out, 0);
    put16(out, kMethodDeflate);
    put16(out, m.time);
    put16(out, m.date);
    put32(out, m.crc);
    put32(out, m.packed);
    put32(out, m.size);
    put16(out, static_cast<uint16_t>(m.name.size()));
    put16(out, 0);
}

// Local header and data at the file's position; the sizes go into the header once known.
ZipAppendResult writeMember(File& in, File& out, NewMember& m, std::vector<char>& buffer) {
    const int64_t headerAt = out.tell();
    std::string header;
    // Run twice, first with zero sizes and then with the real ones. Both headers are equally long
    // because the name does not change, so the second covers the first exactly.
    auto fill = [&] {
        header.clear();
        put32(header, kLocalSignature);
        putCommonFields(header, m);
        header += m.name;
    };
    fill();
    if (!out.writeFully(header.data(), header.size())) return failure(std::strerror(out.error()));

    z_stream z{};
    // Negative window bits give a raw deflate stream without zlib's own header and checksum, which
    // is what a zip member holds; the crc is therefore kept separately.
    if (deflateInit2(&z, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return failure("out of memory");
    std::vector<char> packed(kChunk);
    uint64_t size = 0, packedSize = 0;
    uLong crc = crc32(0, nullptr, 0);
    ZipAppendResult result;
    for (int flush = Z_NO_FLUSH; flush != Z_FINISH && result.ok();) {
        const ssize_t n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            result = failure(std::string("cannot read the packet: ") + std::strerror(in.error()));
            break;
        }
        // A read short of the buffer counts as the end of the file. 600 KiB go in as 256, 256 and
        // 88; exactly 512 KiB need a third read of 0 bytes, whose Z_FINISH call writes the end of
        // the stream.
        if (static_cast<size_t>(n) < buffer.size()) flush = Z_FINISH;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n));
        size += static_cast<uint64_t>(n);
        z.next_in = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_in = static_cast<uInt>(n);
        // A full output buffer may mean that zlib holds more, so it is called again until space is
        // left over. The break on a write error leaves only this loop; the outer one stops on
        // result.
        do {
            z.next_out = reinterpret_cast<Bytef*>(packed.data());
            z.avail_out = static_cast<uInt>(packed.size());
            deflate(&z, flush);
            const size_t produced = packed.size() - z.avail_out;
            packedSize += produced;
            if (!out.writeFully(packed.data(), produced)) {
                result = failure(std::strerror(out.error()));
                break;
            }
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    if (!result.ok()) return result;
    if (size >= 0xFFFFFFFFu || packedSize >= 0xFFFFFFFFu) return failure("the packet is too large for a zip");
    m.crc = static_cast<uint32_t>(crc);
    m.size = static_cast<uint32_t>(size);
    m.packed = static_cast<uint32_t>(packedSize);
    fill();
    // Written at a given position: the file position has to stay behind the packed data, where
    // writeBundle takes it as the directory's start.
    if (!out.writeFullyAt(header.data(), header.size(), headerAt)) return failure(std::strerror(out.error()));
    return {};
}

std::string centralRecord(const NewMember& m, uint32_t offset) {
    std::string r;
    put32(r, kCentralSignature);
    put16(r, kMadeByUnix);
    putCommonFields(r, m);
    put16(r, 0);
    put16(r, 0);
    put16(r, 0);
    // The Unix mode sits in the upper half of the external attributes: a regular file with mode
    // 0644 is 0100644, which gives 0x81A40000.
    put32(r, static_cast<uint32_t>(S_IFREG | (m.mode & 07777)) << 16);
    put32(r, offset);
    r += m.name;
    return r;
}

// Works front to back through the output. When the bundle holds a at 0-500 and b at 500-900 and a
// is replaced, b is copied to 0, the new a starts at 400 and the directory follows it.
ZipAppendResult writeBundle(File& oldFile, const OldBundle& old, File& in, NewMember& member, File& out) {
    std::vector<char> buffer(kChunk);
    std::string directory;
    uint16_t count = 0;
    for (const OldMember& m : old.members) {
        if (m.name == member.name) continue;  // replaced, as zip does
        const int64_t at = out.tell();
        if (at < 0 || at > 0xFFFFFFF0 || !copyRange(oldFile, out, m.offset, m.end, buffer))
            return failure(std::strerror(out.error() ? out.error() : oldFile.error()));
        std::string central = m.central;
        const uint32_t offset = static_cast<uint32_t>(at);
        // Only the offset field of the old record changes; 0x00012345 is stored as 45 23 01 00.
        for (int i = 0; i < 4; ++i) central[42 + i] = static_cast<char>(offset >> (8 * i));
        directory += central;
        ++count;
    }
    const int64_t at = out.tell();
    if (at < 0 || at > 0xFFFFFFF0) return failure("the bundle is too large for a zip");
    if (ZipAppendResult r = writeMember(in, out, member, buffer); !r.ok()) return r;
    directory += centralRecord(member, static_cast<uint32_t>(at));
    ++count;
    const int64_t directoryAt = out.tell();
    if (directoryAt < 0 || directoryAt + directory.size() > 0xFFFFFFF0) return failure("the bundle is too large");
    std::string end;
    put32(end, kEndSignature);
    put16(end, 0);
    put16(end, 0);
    put16(end, count);
    put16(end, count);
    put32(end, static_cast<uint32_t>(directory.size()));
    put32(end, static_cast<uint32_t>(directoryAt));
    // The comment length is 0: an archive comment of the old bundle is not carried over.
    put16(end, 0);
    directory += end;
    if (!out.writeFully(directory.data(), directory.size())) return failure(std::strerror(out.error()));
    return {};
}

}  // namespace

ZipAppendResult appendToZip(const std::string& bundlePath, const std::string& filePath) {
    File in;
    if (!in.open(filePath, kOpenRead)) return failure("cannot open " + filePath + ": " + in.errorText());
    struct stat inStatus {};
    if (::fstat(in.fd(), &inStatus) != 0) return failure(std::strerror(errno));
    NewMember member;
    member.name = std::string(fileNamePart(filePath));
    member.mode = inStatus.st_mode;
    dosTime(inStatus.st_mtime, member.time, member.date);

    OldBundle old;
    File oldFile;
    if (oldFile.open(bundlePath, kOpenRead)) {
        struct stat oldStatus {};
        const int64_t size = ::fstat(oldFile.fd(), &oldStatus) == 0 ? oldStatus.st_size : -1;
        if (size < 0) return failure(std::strerror(errno));
        old.mode = oldStatus.st_mode & 07777;
        // No bytes: the mailer sent it and truncated it; its name stays the mailer's, as zip leaves it.
        if (size == 0) return failure("it is empty (sent by the mailer)");
        if (ZipAppendResult r = readDirectory(oldFile, size, old); !r.ok()) return r;
    } else if (oldFile.error() != ENOENT) {
        // Only a missing bundle goes on from here, with no old members and mode 0, so the new file
        // keeps the mode it was created with.
        return failure(oldFile.errorText());
    }
    if (old.members.size() >= kMaxEntries) return failure("it holds too many members");

    File out;
    std::string tempPath;
    // The temporary lies in the bundle's own directory because a rename cannot cross file systems.
    if (!createTemporary(std::string(directoryPart(bundlePath)), out, tempPath))
        return failure(std::string("cannot create a temporary file: ") + std::strerror(errno));
    ZipAppendResult result = writeBundle(oldFile, old, in, member, out);
    if (result.ok() && old.mode != 0 && ::fchmod(out.fd(), old.mode) != 0) result = failure(std::strerror(errno));
    // Closed before the rename, so that a write error reported only at the close still leaves the
    // old bundle in place.
    if (result.ok() && !out.close()) result = failure(out.errorText());
    if (result.ok())
        if (const Status renamed = renameReplacing(tempPath, bundlePath); !renamed) result = failure(renamed.reason());
    if (!result.ok()) static_cast<void>(deleteFile(tempPath));  // the failure is reported; the bundle is untouched
    return result;
}
