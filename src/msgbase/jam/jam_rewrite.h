#pragma once
// Replacing the files of a JAM base as one change that keeps the files themselves: the new contents go into
// "<file>.new" beside the old ones and are synced, a marker names the files to replace, and then each new copy is
// written into its original file (cut to its length, synced). All of it happens under the byte-0 lock of the
// header file, so a program that opened the base before and waits for the lock finds the new base when it gets
// it. A run that stops before the marker leaves the old base (and stray .new files, removed by the next recovery);
// one that stops after it is finished by the next recovery, which copies the .new files in again. The index is
// copied in first: a base whose index still begins with the old one and has grown was appended to by another
// program after a stop before the copy began, and is left as that program left it. One whose index begins with
// the copy and has grown was appended to after the index was copied in (or, where the index does not change, at
// any time): the copy goes in without cutting the files when those messages lie behind it, else nothing is done.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_handle.h"

// "<file>.new" of a base file.
std::string jamNewFileName(const std::string& file);

// The file an operation of a replacement failed on, with the system's error.
struct JamFileError {
    std::string file;
    int error = 0;
};

enum class JamReplaceResult {
    Replaced,    // the base holds the new contents
    NotStarted,  // the marker could not be written: the old base stays, the .new files are gone
    Pending,     // copying in failed (twice): the marker stays, the next recovery finishes it
};

// The index the maintenance read, by size and CRC: a recovery tells by it whether the copy began, and whether
// another program appended to the base after a stop before it did.
struct JamOldIndex {
    int64_t size = 0;
    uint32_t crc = 0;
};
JamOldIndex jamOldIndexOf(const void* records, size_t bytes);

// With the byte-0 lock held through jhr (the base's header file, open for writing): replaces the listed files by
// their synced .new copies, in the order given (jdx first, jhr among them).
[[nodiscard]] JamReplaceResult jamReplaceFiles(const std::string& basePath, File& jhr,
                                               const std::vector<std::string>& extensions, JamOldIndex oldIndex,
                                               JamFileError& failure);

enum class JamRecovery {
    Nothing,    // no replacement was left
    Completed,  // a stopped replacement finished, or its leftovers removed
    Busy,       // another program held the lock for the whole wait: nothing done, the base must not be used
    Failed,     // it could not be finished (logged): the base must not be used
};

// Finishes a replacement that had its marker, else removes leftover .new files; under the byte-0 lock, waited for
// up to lockWaitMs. Costs a few status calls when there is nothing.
[[nodiscard]] JamRecovery jamRecoverRewrite(const std::string& basePath, int64_t lockWaitMs);
// The same for a caller holding the lock through jhr.
[[nodiscard]] JamRecovery jamRecoverRewriteLocked(const std::string& basePath, File& jhr);
