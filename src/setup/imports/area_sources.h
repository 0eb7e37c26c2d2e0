#pragma once
// The sources that give areas: each reads its whole file into the import list. A repeated name, a full list
// or a damaged file ends the reading as the result says.
#include <cstdint>
#include <span>
#include <string>

#include "setup/imports/import_files.h"
#include "setup/imports/import_list.h"

enum class ReadEnd { complete, aborted, failed };
struct ReadResult {
    ReadEnd end = ReadEnd::complete;
    std::string message;  // with failed
};

struct AreaSource {
    const ImportPlace& place;
    std::span<const uint8_t> defaults;  // the record new Areas.BBS and Folder.FD areas start from
    AreaImportList& list;
};

ReadResult readAreasBbs(std::span<const uint8_t> source, AreaSource& to);
ReadResult readFolderFd(std::span<const uint8_t> source, AreaSource& to);
ReadResult readTosScanAreas(std::span<const uint8_t> source, AreaSource& to);
ReadResult readGEchoAreas(std::span<const uint8_t> source, AreaSource& to);
ReadResult readImailAreas(std::span<const uint8_t> source, AreaSource& to);
ReadResult readV1Areas(std::span<const uint8_t> source, AreaSource& to);

// A copy of the defaults record with no board, JAM base or exports.
std::vector<uint8_t> areaFromDefaults(const AreaSource& to);
// Inserts a built area; false (with the result set) when the reading has to stop.
[[nodiscard]] bool insertArea(AreaSource& to, std::vector<uint8_t> record, AreaImportList::BoardCheck check,
                              std::string_view tooMany, ReadResult& result);
