#pragma once
// Owning handles for libarchive's reader, so that every way out of a read frees it.
#include <archive.h>
#include <archive_entry.h>
#include <memory>

struct ArchiveReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReadFree>;
