// Opens a duplicate database beside a redo journal made of arbitrary bytes. The journal's ident and digest are
// put right, so that its page records are what the input varies: whatever they say, the open ends and the
// journal is gone.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/run/logging.h"
#include "common/text/hash64.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "tosser/dupe/dupe_database.h"

namespace {

// The directory and the bytes of a saved, valid database pair, set once by LLVMFuzzerInitialize.
// Every run writes that pair back, so no input sees what an earlier journal did to the files.
std::string dir;
std::string keys;
std::string identities;

// rmdir removes only an empty directory, so each file name a run can leave behind has to be in
// this list.
void removeDir() {
    for (const std::string name : {kDupFileName, kDupIdentityFileName, kDupJournalFileName, "tolvo32.dup.bad"})
        (void)deleteFileIfPresent(dir + "/" + name);
    ::rmdir(dir.c_str());
}

std::string readAll(const std::string& path) {
    File f;
    std::string bytes;
    if (!f.open(path, kOpenRead)) std::abort();
    bytes.resize(static_cast<size_t>(f.size()));
    if (!f.readFullyAt(bytes.data(), bytes.size(), 0)) std::abort();
    return bytes;
}

void writeAll(const std::string& path, const void* data, size_t size) {
    File f;
    if (!f.open(path, kOpenWrite | kOpenCreate | kOpenTruncate) || !f.writeFully(data, size)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/tolvo-dup-journal-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    dir = pattern;
    std::atexit(removeDir);
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();  // the log lines
    configureLog({});
    DupDatabase db;
    if (!db.open(dir + "/" + kDupFileName, kDupMinSizeK)) std::abort();
    // The odd multiplier maps different i to different 32-bit keys, the product wrapping: 1 gives
    // 2654435761, 2 gives 1013904226. The second argument wraps at 256, so i = 256 passes 0 there.
    for (uint32_t i = 1; i < 300; ++i) (void)db.checkAndAdd(i * 2654435761u, static_cast<uint8_t>(i), i);
    db.snapshot();
    if (!db.save()) std::abort();
    keys = readAll(dir + "/" + kDupFileName);
    identities = readAll(dir + "/" + kDupIdentityFileName);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::byte> journal(reinterpret_cast<const std::byte*>(data),
                                   reinterpret_cast<const std::byte*>(data) + size);
    // A shorter input is written unchanged, so the open also meets journals that end inside the
    // header.
    if (journal.size() >= sizeof(DupJournalHeader)) {
        DupJournalHeader header;
        std::memcpy(&header, journal.data(), sizeof(header));
        // Clearing the whole field first leaves zeros, not input bytes, behind the copied ident.
        std::memset(header.ident, 0, sizeof(header.ident));
        std::memcpy(header.ident, kDupJournalIdent, sizeof(kDupJournalIdent) - 1);
        // The digest is taken over the header with this field zero, followed by everything behind
        // the header. It has to come after the ident is in place, as any later change to the
        // header would make it wrong.
        header.digest = 0;
        header.digest = Hash64().addValue(header).add(std::span(journal).subspan(sizeof(header))).value();
        std::memcpy(journal.data(), &header, sizeof(header));
    }
    // Opening with a journal may change both database files, so they are restored before each
    // open.
    writeAll(dir + "/" + kDupFileName, keys.data(), keys.size());
    writeAll(dir + "/" + kDupIdentityFileName, identities.data(), identities.size());
    writeAll(dir + "/" + kDupJournalFileName, journal.data(), journal.size());
    DupDatabase db;
    // A refused open counts as a failure too: whatever the page records did, a usable database has
    // to come out of it.
    if (!db.open(dir + "/" + kDupFileName, kDupMinSizeK)) std::abort();
    db.close();
    // A journal still there after the close would be met again by the next open.
    if (isRegularFile(dir + "/" + kDupJournalFileName)) std::abort();
    (void)deleteFileIfPresent(dir + "/" + kDupFileName + ".bad");  // pages that made the header wrong
    return 0;
}
