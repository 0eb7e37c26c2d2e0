#pragma once
// The one open JAM base of the process, kept open across consecutive messages to it.
#include <string>
#include <string_view>

#include "msgbase/jam_records.h"
#include "platform/file_handle.h"

struct JamOpenBase {
    std::string path;  // as the caller passed it, without extension
    File jhr, jlr, jdt, jdx;
    JamBaseHeader header {};  // as read when the base was opened
    bool open = false;
};

// The file of a base for an extension: an existing file of that name in any letter case,
// else the name to create.
std::string jamFileName(std::string_view basePath, std::string_view extension);

// Opens (creating missing files) the base at basePath, closing another open one first;
// a base already open under exactly this path is kept. A new or short .jhr gets a fresh
// base header. Nullptr when a file cannot be opened or the header cannot be written.
const JamBaseHeader* jamOpenBase(const std::string& basePath);
// Closes the open base, if any.
void jamCloseBase();
// The cache itself, for the readers and writers of this layer.
JamOpenBase& jamOpenBaseCache();
