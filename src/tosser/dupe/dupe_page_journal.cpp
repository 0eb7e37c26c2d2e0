/*
 * Turns the changed pages of two in-memory files into one redo journal and writes them back
 * through it. DupDirtyPages collects what a run touched, dupJournalBytes copies those pages behind
 * a header, and writeBackDupPages commits that buffer to disk before it changes either file.
 * completeDupJournal is the other half and has to run before the files are read. A normal save and
 * a recovery share parseJournal and applyJournal, so both put the pages in place by the same code.
 */
#include "tosser/dupe/dupe_page_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "common/run/log_categories.h"
#include "common/run/logging.h"
#include "common/text/hash64.h"
#include "common/text/printable_text.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"

namespace {
// Rounds up, so a short last page counts: 4096 bytes are 1 page, 4097 are 2, and an empty file has
// none.
uint64_t pagesOf(uint64_t size) { return (size + kDupPageBytes - 1) / kDupPageBytes; }

// The field is zeroed in a copy, so the result is the same before and after the digest is stored.
// The journal must hold at least a whole header.
uint64_t journalDigest(std::span<const std::byte> journal) {
    DupJournalHeader header;
    std::memcpy(&header, journal.data(), sizeof(header));
    header.digest = 0;
    return Hash64().addValue(header).add(journal.subspan(sizeof(header))).value();
}

// bytes is a view into the journal buffer, so that buffer has to outlive the ParsedJournal.
struct JournalPage {
    DupFileKind kind;
    uint64_t offset;
    std::span<const std::byte> bytes;
};

struct ParsedJournal {
    DupJournalHeader header;
    std::vector<JournalPage> pages;
};

// The journal just built for a save is not hashed again.
enum class DigestCheck { check, skip };

// Every page lies within its file, and the journal ends with the last.
std::optional<ParsedJournal> parseJournal(std::span<const std::byte> journal, DigestCheck digest) {
    ParsedJournal parsed;
    if (journal.size() < sizeof(DupJournalHeader)) return std::nullopt;
    std::memcpy(&parsed.header, journal.data(), sizeof(parsed.header));
    const DupJournalHeader& h = parsed.header;
    char ident[sizeof(h.ident)]{};
    std::memcpy(ident, kDupJournalIdent, sizeof(kDupJournalIdent) - 1);
    if (std::memcmp(h.ident, ident, sizeof(ident)) != 0 ||
        (digest == DigestCheck::check && h.digest != journalDigest(journal)) ||
        h.pageCount > pagesOf(h.keysFileSize) + pagesOf(h.identityFileSize))
        return std::nullopt;
    size_t at = sizeof(DupJournalHeader);
    for (uint32_t n = 0; n < h.pageCount; ++n) {
        DupJournalPage page;
        // at never passes journal.size(), so this subtraction cannot wrap: the room left is
        // checked before each step forward.
        if (journal.size() - at < sizeof(page)) return std::nullopt;
        std::memcpy(&page, journal.data() + at, sizeof(page));
        at += sizeof(page);
        const uint64_t fileSize = page.file == 0 ? h.keysFileSize : h.identityFileSize;
        // Only the last page may be short, and the file size fixes its length: in a file of 10000
        // bytes the page at 8192 must have 1808.
        if (page.file > 1 || page.offset % kDupPageBytes != 0 || page.offset >= fileSize ||
            page.length != std::min<uint64_t>(kDupPageBytes, fileSize - page.offset) ||
            journal.size() - at < page.length)
            return std::nullopt;
        parsed.pages.push_back({static_cast<DupFileKind>(page.file), page.offset, journal.subspan(at, page.length)});
        at += page.length;
    }
    if (at != journal.size()) return std::nullopt;
    return parsed;
}

// The pages of one kind into path, synced. A file that is not there, or not of the size the journal was written
// for, is left alone (applies only to tolvo64.dup, whose loss the open deals with).
bool applyPages(const ParsedJournal& journal, DupFileKind kind, const std::string& path) {
    const uint64_t size = kind == DupFileKind::keys ? journal.header.keysFileSize : journal.header.identityFileSize;
    if (size == 0 || path.empty()) return true;
    File file;
    if (!file.open(path, kOpenReadWrite | kOpenRegularOnly)) return file.error() == ENOENT;
    if (file.size() != static_cast<int64_t>(size)) return true;
    for (const JournalPage& page : journal.pages)
        if (page.kind == kind &&
            !file.writeFullyAt(page.bytes.data(), page.bytes.size(), static_cast<int64_t>(page.offset)))
            return false;
    // The pages have to be on disk before the caller removes the journal that could write them
    // again.
    return syncFileData(file).ok();
}

// Stops at the first file that fails. Running it again gives the same result, since the same bytes
// go to the same offsets.
bool applyJournal(const ParsedJournal& journal, const DupFilePaths& paths) {
    return applyPages(journal, DupFileKind::keys, paths.keys) &&
           applyPages(journal, DupFileKind::identities, paths.identities);
}

// A journal that stays after its pages are in would be written again over a later database.
void removeJournal(const std::string& path) {
    if (!deleteFileIfPresent(path) || !syncDirectoryOf(path))
        logPrintf(LOG_ALWAYS, "Can't remove %s (%s)", printableText(path).c_str(), std::strerror(errno));
}
}  // namespace

// Drops earlier marks too. The size must be that of the image later given to dupJournalBytes,
// which walks these pages.
void DupDirtyPages::reset(uint64_t fileSize) {
    pages_.assign(pagesOf(fileSize), 0);
    marked_ = 0;
}

void DupDirtyPages::mark(uint64_t offset, size_t count) {
    if (count == 0 || pages_.empty()) return;
    // 10 bytes at offset 4090 end at 4099 and mark pages 0 and 1. A count of 0 has left already,
    // as the -1 would wrap at offset 0; a range past the end is cut to the last page.
    const uint64_t last = std::min<uint64_t>((offset + count - 1) / kDupPageBytes, pages_.size() - 1);
    for (uint64_t page = offset / kDupPageBytes; page <= last; ++page) {
        // A page counts only the first time, so marked_ stays the number of set flags, which
        // becomes the journal's pageCount.
        marked_ += pages_[page] == 0 ? 1 : 0;
        pages_[page] = 1;
    }
}

std::vector<std::byte> dupJournalBytes(std::span<const DupFileImage> images) {
    DupJournalHeader header{};
    std::memcpy(header.ident, kDupJournalIdent, sizeof(kDupJournalIdent) - 1);
    size_t bytes = sizeof(header);
    for (const DupFileImage& image : images) {
        (image.kind == DupFileKind::keys ? header.keysFileSize : header.identityFileSize) = image.size();
        header.pageCount += static_cast<uint32_t>(image.dirty->count());
        bytes += image.dirty->count() * (sizeof(DupJournalPage) + kDupPageBytes);
    }
    std::vector<std::byte> journal;
    journal.reserve(bytes);
    auto append = [&journal](std::span<const std::byte> part) {
        journal.insert(journal.end(), part.begin(), part.end());
    };
    append(std::as_bytes(std::span(&header, 1)));
    for (const DupFileImage& image : images) {
        for (size_t page = 0; page < image.dirty->pageCount(); ++page) {
            if (!image.dirty->marked(page)) continue;
            const uint64_t from = page * kDupPageBytes;
            const uint64_t to = std::min<uint64_t>(from + kDupPageBytes, image.size());
            const DupJournalPage record{static_cast<uint8_t>(image.kind), {}, static_cast<uint32_t>(to - from), from};
            append(std::as_bytes(std::span(&record, 1)));
            // The page may straddle the end of the header.
            const uint64_t headerEnd = image.header.size();
            if (from < headerEnd) append(image.header.subspan(from, std::min(to, headerEnd) - from));
            if (to > headerEnd) {
                // Table offsets are file offsets less the header. With a header of 100 bytes, page
                // 0 takes it and the table's first 3996 bytes, and page 1 starts at table byte
                // 3996.
                const uint64_t start = std::max(from, headerEnd) - headerEnd;
                append(image.table.subspan(start, to - headerEnd - start));
            }
        }
    }
    // The digest covers the pages too, so it is computed once they are all appended and then
    // patched into the header at the front.
    header.digest = journalDigest(journal);
    std::memcpy(journal.data(), &header, sizeof(header));
    return journal;
}

bool writeBackDupPages(const DupFilePaths& paths, std::span<const std::byte> journal) {
    // Parsed before anything is written, so a malformed buffer returns false with the disk
    // untouched.
    const std::optional<ParsedJournal> parsed = parseJournal(journal, DigestCheck::skip);
    if (!parsed) return false;
    AtomicFile out;
    if (!out.open(paths.journal) || !out.write(journal.data(), journal.size()) || !out.commit()) {
        logPrintf(LOG_ALWAYS, "Can't write %s (%s)", printableText(paths.journal).c_str(),
                  std::strerror(out.error() != 0 ? out.error() : errno));
        // Renamed but its directory not synced: its pages are the new database, which the next open may as well
        // complete; removed, the old one stays.
        if (out.inPlace()) (void)deleteFileIfPresent(paths.journal);
        return false;
    }
    // The journal is committed by now, so a failure leaves it in place and partly written files
    // can be completed from it.
    if (!applyJournal(*parsed, paths)) {
        logPrintf(LOG_ALWAYS, "Can't write the duplicate database in place (%s); %s completes it at the next start",
                  std::strerror(errno), printableText(paths.journal).c_str());
        return false;
    }
    removeJournal(paths.journal);
    return true;
}

bool completeDupJournal(const DupFilePaths& paths) {
    File file;
    if (!file.open(paths.journal, kOpenRead | kOpenRegularOnly)) return true;  // none
    const int64_t size = file.size();
    const int64_t keysSize = fileSize(paths.keys);
    const int64_t identitySize = paths.identities.empty() ? 0 : std::max<int64_t>(fileSize(paths.identities), 0);
    // No larger than every page of both files as they are.
    const uint64_t bound = sizeof(DupJournalHeader) + (pagesOf(static_cast<uint64_t>(std::max<int64_t>(keysSize, 0))) +
                                                       pagesOf(static_cast<uint64_t>(identitySize))) *
                                                          (sizeof(DupJournalPage) + kDupPageBytes);
    std::optional<ParsedJournal> parsed;
    std::vector<std::byte> journal;
    // The bound limits the allocation for a damaged journal: with 8192 bytes of keys and no
    // identities it is 64 + 2 * 4112 = 8288. Without keys nothing is parsed and the journal is
    // dropped below.
    if (size >= 0 && keysSize > 0 && static_cast<uint64_t>(size) <= bound) {
        journal.resize(static_cast<size_t>(size));
        if (file.readFullyAt(journal.data(), journal.size(), 0)) parsed = parseJournal(journal, DigestCheck::check);
    }
    static_cast<void>(file.close());  // read only
    // Only the size of the keys decides here; applyPages itself passes over an identity file of
    // another size.
    if (!parsed || parsed->header.keysFileSize != static_cast<uint64_t>(keysSize)) {
        logPrintf(LOG_ALWAYS, "%s is not whole or not of %s: removed, the database stays as it is",
                  printableText(paths.journal).c_str(), printableText(paths.keys).c_str());
        removeJournal(paths.journal);
        return true;
    }
    if (!applyJournal(*parsed, paths)) {
        logPrintf(LOG_ALWAYS, "Can't complete the duplicate database from %s (%s)",
                  printableText(paths.journal).c_str(), std::strerror(errno));
        return false;
    }
    logPrintf(LOG_ALWAYS, "Completed the duplicate database from %s", printableText(paths.journal).c_str());
    removeJournal(paths.journal);
    return true;
}
