#pragma once
// The files of an import: the source, read whole under a bound, and tolvo.ar or tolvo.nod, read at the start
// (add or overwrite) and replaced whole at the end, so a failure or a kill leaves the old file as it was.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/address/ftn_address.h"
#include "setup/imports/import_list.h"

enum class SourceState { read, notFound, readError, tooLarge };
struct SourceFile {
    SourceState state = SourceState::notFound;
    std::vector<uint8_t> bytes;
};
// The whole file when it holds at most limit bytes.
SourceFile readSourceFile(const std::string& path, size_t limit);

// Where the imported records go and what they are read against.
struct ImportPlace {
    std::string systemDir;
    unsigned maxExports = kMinExportsLimit;
    std::span<const AkaEntry> akas;  // entry 0 is the main address
    uint32_t nowUnix = 0;
};

// Asks a question with the keys A, O and C: 'A', 'O', or 0 for C and Esc.
using AddOverwriteQuestion = std::function<char(std::string_view question)>;

struct ImportStart {
    bool go = false;
    std::string failure;  // the message when the start failed; empty when cancelled or going
};
// With an existing file asks "<file> already exists. [A]dd, [O]verwrite, [C]ancel ?"; "A" loads its records.
ImportStart beginAreaImport(const ImportPlace& place, const AddOverwriteQuestion& ask, AreaImportList& list);
ImportStart beginNodeImport(const ImportPlace& place, const AddOverwriteQuestion& ask, NodeImportList& list);

// The list as the whole new file; empty when written, else the message.
std::string writeImportedAreas(const ImportPlace& place, AreaImportList& list);
std::string writeImportedNodes(const ImportPlace& place, NodeImportList& list);

// A source address in the form the records keep: a fakenet address becomes the point of the own node.
FtnAddress importedAddress(const ImportPlace& place, FtnAddress address);
