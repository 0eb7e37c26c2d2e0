#pragma once
// The pages of tolvo32.dup and tolvo64.dup that a run changed, written back in place through a redo journal
// (tolvodup.jnl): the journal is written whole and synced under its name first, then its pages go into the files,
// which are synced, then it is removed. Killed anywhere, the files hold the old database, or the journal stands
// and the next open writes its pages again: never a mix of the two.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr char kDupJournalFileName[] = "tolvodup.jnl";
inline constexpr char kDupJournalIdent[] = "Tolvo Dup Journal rev. 1.0\x1A";
// The unit the page cache writes back anyway.
inline constexpr size_t kDupPageBytes = 4096;

enum class DupFileKind : uint8_t { keys = 0, identities = 1 };

#pragma pack(push, 1)
struct DupJournalHeader {
    char ident[32];      // kDupJournalIdent, zero-filled
    uint32_t pageCount;  // the pages that follow
    uint32_t reservedAt36;
    uint64_t keysFileSize;      // the sizes the files have, before and after
    uint64_t identityFileSize;  // 0: no page of tolvo64.dup
    uint64_t digest;            // Hash64 of the journal with this field 0
};
struct DupJournalPage {
    uint8_t file;  // DupFileKind
    uint8_t reservedAt1[3];
    uint32_t length;  // kDupPageBytes, less for the last page of a file; the bytes follow
    uint64_t offset;  // a multiple of kDupPageBytes
};
#pragma pack(pop)

static_assert(sizeof(kDupJournalIdent) <= sizeof(DupJournalHeader::ident));
static_assert(sizeof(DupJournalHeader) == 64);
static_assert(offsetof(DupJournalHeader, pageCount) == 32);
static_assert(offsetof(DupJournalHeader, keysFileSize) == 40);
static_assert(offsetof(DupJournalHeader, identityFileSize) == 48);
static_assert(offsetof(DupJournalHeader, digest) == 56);
static_assert(sizeof(DupJournalPage) == 16);
static_assert(offsetof(DupJournalPage, length) == 4);
static_assert(offsetof(DupJournalPage, offset) == 8);

// Which pages of one file changed.
class DupDirtyPages {
public:
    // No page marked; may throw std::bad_alloc.
    void reset(uint64_t fileSize);
    void mark(uint64_t offset, size_t count);
    size_t count() const { return marked_; }
    size_t pageCount() const { return pages_.size(); }
    bool marked(size_t page) const { return pages_[page] != 0; }

private:
    std::vector<uint8_t> pages_;
    size_t marked_ = 0;
};

// A file as it is in memory: its header, then its table.
struct DupFileImage {
    DupFileKind kind;
    std::span<const std::byte> header;
    std::span<const std::byte> table;
    const DupDirtyPages* dirty;
    uint64_t size() const { return header.size() + table.size(); }
};

// The journal of the marked pages of the images (keys first, identities optional).
std::vector<std::byte> dupJournalBytes(std::span<const DupFileImage> images);

// Where the two files and the journal are.
struct DupFilePaths {
    std::string keys;
    std::string identities;
    std::string journal;
};

// Writes the journal, its pages into the files, and removes it. False when the journal could not be written (the
// files are then as they were) or its pages could not be written (it stays for the next open).
[[nodiscard]] bool writeBackDupPages(const DupFilePaths& paths, std::span<const std::byte> journal);

// At the open: the pages of a journal left behind are written into the files, then it is removed. A journal that is
// not whole, or not of these files, was never begun on them and is only removed. False when its pages could not be
// written: the files may be a mix then and must not be read.
[[nodiscard]] bool completeDupJournal(const DupFilePaths& paths);
