/*
 * Unpacks ZIP, LHA and RAR bundles through libarchive into a directory, taking mail files and
 * leaving the rest. unpackBuiltIn calls readArchive, which opens the archive and lets an Unpacker
 * walk its members. For each member the order is refusal, chosenName, createMember and copyData,
 * and each step relies on what the one before has ruled out. Log lines and the outcome are
 * gathered in a BuiltInUnpack for the caller and not logged here.
 */
#include "transport/bundles/zip/builtin_unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/run/log_categories.h"
#include "common/text/printable_text.h"
#include "common/text/wildcard.h"
#include "platform/clock.h"
#include "platform/file_handle.h"
#include "platform/paths.h"
#include "transport/bundles/zip/libarchive_handles.h"

namespace {

constexpr size_t kMaxChosenNameChars = 64;
// Covers the plain name and then the suffixes _1 to _999.
constexpr int kMaxNameTries = 1000;

// Appends formatted log lines to the result, which must outlive this object. A line longer than
// 1023 characters is cut.
class Notes {
public:
    explicit Notes(BuiltInUnpack& result) : result_(result) {}
    // The format is argument 3 because the hidden this pointer counts as the first.
    void add(uint16_t category, const char* format, ...) __attribute__((format(printf, 3, 4))) {
        va_list args;
        va_start(args, format);
        char line[1024];
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        result_.notes.push_back({category, line});
    }

private:
    BuiltInUnpack& result_;
};

bool isSafeNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// The member's own name when it is a short name of plain characters, as the other archivers leave it;
// otherwise one of ours with its extension.
std::string chosenName(std::string_view member, size_t index) {
    // Relies on refusal having passed the name: it is not empty and ends in a four-character
    // extension, which front() and the substr below need. "my mail.PKT" as member 2 has a space
    // and becomes "member2.pkt".
    bool plain = member.size() <= kMaxChosenNameChars && member.front() != '.' && member.front() != '-';
    for (char c : member) plain = plain && isSafeNameChar(c);
    if (plain) return std::string(member);
    std::string ext(member.substr(member.size() - 4));
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return "member" + std::to_string(index) + ext;
}

// Puts the number before the extension, "a.pkt" with 2 giving "a_2.pkt". The name must contain a
// dot, as those from chosenName do; without one the last substr would throw.
std::string numbered(const std::string& name, int n) {
    const size_t dot = name.rfind('.');
    return name.substr(0, dot) + "_" + std::to_string(n) + name.substr(dot);
}

// Why a member is not written, or nothing for a plain top-level mail file.
const char* refusal(archive_entry* entry, std::string_view name) {
    if (archive_entry_filetype(entry) == AE_IFLNK || archive_entry_symlink(entry) != nullptr) return "a link";
    if (archive_entry_hardlink(entry) != nullptr) return "a link";
    if (archive_entry_filetype(entry) != AE_IFREG) return "not a plain file";
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return "it has a path";
    // Read as unsigned char, since bytes from 0x80 up could be negative as plain char and would
    // then pass for control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return "control characters in its name";
    if (!matchFileMask("*.pkt", name) && !matchFileMask("*.bcl", name)) return "";
    if (archive_entry_is_encrypted(entry)) return "it is encrypted";
    return nullptr;
}

bool createMember(const std::string& filesDir, const std::string& name, File& file, std::string& path) {
    std::string candidate = name;
    for (int n = 1; n <= kMaxNameTries; ++n) {
        path = joinPath(filesDir, candidate);
        // Exclusive creation means that a file already there is never overwritten, and two members
        // of the same name both survive.
        if (file.open(path, kOpenWrite | kOpenCreate | kOpenExclusive)) return true;
        // Only a taken name is worth another try. On failure errno is left for the caller's
        // message.
        if (errno != EEXIST) return false;
        // Built from name and not from the last candidate, so the third try is "a_2.pkt" and not
        // "a_1_2.pkt".
        candidate = numbered(name, n);
    }
    return false;
}

// After skipped the walk goes on with the next member; archiveBroken ends it.
enum class MemberEnd : uint8_t { written, skipped, archiveBroken };

// Walks one archive once. It holds references to the directory, the setting and the result, which
// must outlive it, and its time limit runs from construction.
class Unpacker {
public:
    Unpacker(archive* reader, std::string_view shown, const std::string& filesDir, const BuiltInSetting& setting,
             BuiltInUnpack& result)
        : reader_(reader), shown_(shown), filesDir_(filesDir), setting_(setting), result_(result), notes_(result) {}

    void run() {
        for (uint32_t count = 0;; ++count) {
            if (outOfTime()) return;
            archive_entry* entry = nullptr;
            const int r = archive_read_next_header(reader_, &entry);
            if (r == ARCHIVE_EOF) return;
            // ARCHIVE_WARN is let through, because libarchive still delivers a usable entry with
            // it.
            if (r == ARCHIVE_FATAL || r == ARCHIVE_RETRY) {
                const char* why = archive_error_string(reader_);
                result_.outcome = BuiltInOutcome::damaged;
                notes_.add(LOG_ALWAYS, "Bundle %s ends early after %u member(s): %s", shown_.c_str(), count,
                           why ? why : "unknown error");
                return;
            }
            // Tested after the header was read, so an archive with exactly kBuiltInMaxMembers
            // members reaches its end without this note.
            if (count == kBuiltInMaxMembers) {
                result_.outcome = BuiltInOutcome::damaged;
                notes_.add(LOG_ALWAYS, "Bundle %s has more than %u members: the rest are skipped", shown_.c_str(),
                           kBuiltInMaxMembers);
                return;
            }
            // Counts skipped members too; unpackBuiltIn takes zero to mean that no member could be
            // read at all.
            ++result_.members;
            if (member(entry, count) == MemberEnd::archiveBroken) return;
        }
    }

private:
    MemberEnd skipMember(uint16_t category, const std::string& member, const char* why) {
        notes_.add(category, "Member %s of bundle %s skipped: %s", member.c_str(), shown_.c_str(),
                   why ? why : "unknown error");
        return MemberEnd::skipped;
    }

    // A crafted archive can cost much time for few bytes written (members to be skipped inside solid blocks).
    bool outOfTime() {
        // Asked before each header and after each data block, so a single huge member cannot
        // outrun the limit either.
        if (monotonicMs() - startMs_ < setting_.maxReadMs) return false;
        result_.outcome = BuiltInOutcome::damaged;
        notes_.add(LOG_ALWAYS, "Bundle %s took more than %lld s to read: the rest of it is skipped", shown_.c_str(),
                   static_cast<long long>(setting_.maxReadMs / 1000));
        return true;
    }

    MemberEnd member(archive_entry* entry, uint32_t index) {
        const char* raw = archive_entry_pathname(entry);
        // A member without a readable name becomes an empty one, which refusal turns down.
        const std::string_view name = raw ? raw : "";
        const std::string shownMember = printableText(name);
        if (const char* why = refusal(entry, name)) {
            // Other files (notes, file lists) go as with any archiver; only what looks like an attack is logged.
            if (*why == '\0') return MemberEnd::skipped;
            return skipMember(LOG_ALWAYS, shownMember, why);
        }
        const std::string target = chosenName(name, index);
        File file;
        std::string path;
        if (!createMember(filesDir_, target, file, path)) {
            notes_.add(LOG_ALWAYS, "Cannot write member %s of bundle %s: %s", shownMember.c_str(), shown_.c_str(),
                       std::strerror(errno));
            result_.outcome = BuiltInOutcome::damaged;
            return MemberEnd::archiveBroken;  // the directory itself fails: no room or no rights
        }
        const MemberEnd end = copyData(file, shownMember);
        // Closed before the result is judged, because a write error may show up only at close.
        const bool closed = file.close();
        // An incomplete file is removed, so that no cut packet is left behind to be taken for
        // mail. A skipped member still marks the bundle as damaged, but the members after it are
        // read; a failed close ends the walk.
        if (end != MemberEnd::written || !closed) {
            ::unlink(path.c_str());
            result_.outcome = BuiltInOutcome::damaged;
            return end == MemberEnd::written ? MemberEnd::archiveBroken : end;
        }
        // Done after the close, since writing would change the time again. The member's time is
        // set for both access and modification, in whole seconds; a failure is ignored.
        if (archive_entry_mtime_is_set(entry)) {
            const timespec times[2] = {{archive_entry_mtime(entry), 0}, {archive_entry_mtime(entry), 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
        // Names the file from path and not from target, because createMember may have added a
        // number.
        if (target != name)
            notes_.add(LOG_ALWAYS, "Member %s of bundle %s stored as %s", shownMember.c_str(), shown_.c_str(),
                       std::string(fileNamePart(path)).c_str());
        ++result_.written;
        return MemberEnd::written;
    }

    // Writes the member block by block, with each check made before the write. On anything but
    // written the caller removes the file.
    MemberEnd copyData(File& file, const std::string& shownMember) {
        uint64_t size = 0;
        for (;;) {
            const void* block = nullptr;
            size_t length = 0;
            la_int64_t offset = 0;
            const int r = archive_read_data_block(reader_, &block, &length, &offset);
            // Comes before the time check, so a member that is already complete is kept even when
            // the time has just run out.
            if (r == ARCHIVE_EOF) break;
            if (outOfTime()) return MemberEnd::archiveBroken;
            if (r != ARCHIVE_OK) {
                skipMember(LOG_ALWAYS, shownMember, archive_error_string(reader_));
                // A warning costs this member only; a worse error means the reader cannot go on.
                // The value returned by skipMember is dropped here for that reason.
                return r == ARCHIVE_WARN ? MemberEnd::skipped : MemberEnd::archiveBroken;
            }
            // Sparse members come with offsets; a mail file has none, and a gap would be read as zeros.
            if (offset < 0 || static_cast<uint64_t>(offset) != size) {
                skipMember(LOG_ALWAYS, shownMember, "its data has gaps");
                return MemberEnd::skipped;
            }
            size += length;
            // The bound holds for the member and for the whole bundle. With a bound of 100 MB and
            // 60 MB already unpacked, a second member is dropped once it passes 40 MB, while a
            // third of 30 MB still fits.
            if (size > setting_.maxUnpackedBytes || unpacked_ + size > setting_.maxUnpackedBytes) {
                char why[96];
                std::snprintf(why, sizeof why, "it unpacks to more than the bound of %llu MB",
                              static_cast<unsigned long long>(setting_.maxUnpackedBytes >> 20));
                skipMember(LOG_ALWAYS, shownMember, why);
                return MemberEnd::skipped;
            }
            if (!file.writeFully(block, length)) {
                notes_.add(LOG_ALWAYS, "Cannot write member %s of bundle %s: %s", shownMember.c_str(), shown_.c_str(),
                           std::strerror(errno));
                return MemberEnd::archiveBroken;
            }
        }
        // Added only for a fully copied member; the bytes of a skipped one do not count, as its
        // file is removed.
        unpacked_ += size;
        return MemberEnd::written;
    }

    archive* reader_;
    std::string shown_;
    const std::string& filesDir_;
    const BuiltInSetting& setting_;
    BuiltInUnpack& result_;
    Notes notes_;
    uint64_t unpacked_ = 0;
    int64_t startMs_ = monotonicMs();
};

// A ZIP lists its members in a directory at its end and again in a header before each member's
// data; this selects which of the two is read.
enum class ZipReading : uint8_t { byDirectory, byLocalHeaders };

// Registers just the readers for the expected format, so libarchive does not try the bundle as
// something else. RAR needs two, as version 5 is a format of its own.
void supportFormat(archive* reader, BuiltInFormat format, ZipReading zip) {
    switch (format) {
        case BuiltInFormat::zip:
            if (zip == ZipReading::byDirectory)
                archive_read_support_format_zip_seekable(reader);
            else
                archive_read_support_format_zip_streamable(reader);
            break;
        case BuiltInFormat::lha: archive_read_support_format_lha(reader); break;
        case BuiltInFormat::rar:
            archive_read_support_format_rar(reader);
            archive_read_support_format_rar5(reader);
            break;
    }
}

}  // namespace

std::optional<BuiltInFormat> builtInFormat(ArchiverType type) {
    switch (type) {
        case kArchiverZip: return BuiltInFormat::zip;
        case kArchiverLzh: return BuiltInFormat::lha;
        case kArchiverRar: return BuiltInFormat::rar;
        // Not 7z: libarchive's 7z reader reserves and fills what a header declares (gigabytes from a few bytes of
        // a bundle), so a 7z bundle goes to its unpacker program, bounded as every program we run.
        default: return std::nullopt;
    }
}

namespace {

// One pass over the archive with a fresh result. Failing to open it gives unreadable, while
// trouble met during the walk gives damaged.
BuiltInUnpack readArchive(const std::string& archivePath, const std::string& shown, BuiltInFormat format,
                          ZipReading zip, const std::string& filesDir, const BuiltInSetting& setting) {
    BuiltInUnpack result;
    ArchiveReader reader(archive_read_new());
    if (!reader) {
        result.outcome = BuiltInOutcome::unreadable;
        result.notes.push_back({LOG_ALWAYS, "Cannot read bundle " + shown + ": out of memory"});
        return result;
    }
    supportFormat(reader.get(), format, zip);
    constexpr size_t kReadBlock = 64 * 1024;
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), kReadBlock) != ARCHIVE_OK) {
        result.outcome = BuiltInOutcome::unreadable;
        const char* why = archive_error_string(reader.get());
        result.notes.push_back({LOG_ALWAYS, "Cannot read bundle " + shown + ": " + (why ? why : "unknown error")});
        return result;
    }
    Unpacker(reader.get(), shown, filesDir, setting, result).run();
    return result;
}

}  // namespace

BuiltInUnpack unpackBuiltIn(const std::string& archivePath, std::string_view shownName, BuiltInFormat format,
                            const std::string& filesDir, const BuiltInSetting& setting) {
    const std::string shown = printableText(shownName);
    BuiltInUnpack result = readArchive(archivePath, shown, format, ZipReading::byDirectory, filesDir, setting);
    // A ZIP that opened properly but holds no members is complete and needs no second pass. Since
    // the second pass runs only when the first saw no member, nothing can be unpacked twice.
    if (format != BuiltInFormat::zip || result.members != 0 || result.outcome == BuiltInOutcome::complete)
        return result;
    // No directory at the end (cut off in transfer): the members before the cut are read from their own headers.
    BuiltInUnpack salvaged = readArchive(archivePath, shown, format, ZipReading::byLocalHeaders, filesDir, setting);
    // When the second pass finds nothing either, the first result with its own reason is returned.
    if (salvaged.members == 0) return result;
    // Members were saved, but without the directory nobody can tell how many are lost, so even a
    // pass that ended normally counts as damaged.
    salvaged.outcome = BuiltInOutcome::damaged;
    // Puts the notes of the first pass before those of the second, so the log tells the events in
    // order.
    result.notes.insert(result.notes.end(), salvaged.notes.begin(), salvaged.notes.end());
    salvaged.notes = std::move(result.notes);
    return salvaged;
}
