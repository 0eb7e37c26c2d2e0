#pragma once
// The open JAM bases of the process: up to kJamOpenBaseLimit are kept open, so a toss that
// alternates between areas does not reopen four files and reread a header per message.
#include <cstddef>
#include <string>
#include <string_view>

#include "msgbase/jam_records.h"
#include "platform/file_handle.h"

struct JamOpenBase {
    std::string path;  // as the caller passed it, without extension
    File jhr, jlr, jdt, jdx;
    std::string jhrPath;  // resolved name of the header file, to notice a base replaced by another program
    JamBaseHeader header {};  // as read when the base was opened, or as our last append left it
    bool open = false;
};

// How many bases stay open at once; opening another closes the least recently used.
inline constexpr size_t kJamOpenBaseLimit = 64;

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
