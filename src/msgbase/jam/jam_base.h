#pragma once
// The open JAM bases of the process: as many as the descriptors allow (jamOpenBaseLimit) are kept
// open, so a toss that alternates between areas does not reopen four files and reread a header per message.
#include <cstddef>
#include <string>
#include <string_view>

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
// The limit in effect: on first use the descriptor limit is raised as far as allowed and the limit taken from it.
size_t jamOpenBaseLimit();
// Replaces the limit in effect (tests), closing the least recently used bases beyond it.
void jamSetOpenBaseLimit(size_t limit);

// The file of a base for an extension: an existing file of that name in any letter case,
// else the name to create.
std::string jamFileName(std::string_view basePath, std::string_view extension);

// Opens (creating missing files) the base at basePath and makes it the current one; a base
// already open under exactly this path is kept as it is. A new or short .jhr gets a fresh
// base header. Nullptr when a file cannot be opened or the header cannot be written; then
// no base is left open.
const JamBaseHeader* jamOpenBase(const std::string& basePath);
// The base open under exactly this path, nullptr when none; it stays where it is in the cache.
JamOpenBase* jamFindOpenBase(const std::string& basePath);
// Closes every open base, so the next open sees the files as they are now.
void jamCloseBase();
// The current base (the one last opened), for the readers and writers of this layer; a
// closed one when none is open.
JamOpenBase& jamOpenBaseCache();
