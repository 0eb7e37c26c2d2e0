#pragma once
// An open JAM base: as many as the descriptors allow (JamBases::openLimit) are kept open, so a toss that
// alternates between areas does not reopen four files and reread a header per message.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/jam/jam_records.h"
#include "platform/file_handle.h"

struct JamOpenBase {
    std::string path;  // as the caller passed it, without extension
    File jhr, jlr, jdt, jdx;
    std::string jhrPath;     // resolved name of the header file, to notice a base replaced by another program
    JamBaseHeader header{};  // as read when the base was opened, or as our last append left it
    bool open = false;
};

// How many bases stay open at once; opening another closes the least recently used. Each holds four
// descriptors; a reserve is left for packets, archivers' pipes, logs and netmail.
inline constexpr size_t kJamOpenBaseFloor = 64;
inline constexpr size_t kJamOpenBaseCap = 1024;
inline constexpr size_t kJamDescriptorReserve = 256;
// The limit for a process that may hold this many descriptors.
size_t jamOpenBaseLimitFor(size_t descriptors);

// The file of a base for an extension: an existing file of that name in any letter case,
// else the name to create.
std::string jamFileName(std::string_view basePath, std::string_view extension);
// jamFileName of each extension, in their order, with at most one pass over the directory: a new base misses
// all of its files, and each miss would read the whole directory.
std::vector<std::string> jamFileNames(std::string_view basePath, std::span<const std::string_view> extensions);
