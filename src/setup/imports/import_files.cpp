/*
 * Moves import data between disk and memory: a source file is read whole under a size limit, and
 * the area or node file is loaded at the start of a run and replaced at its end. Both begin
 * functions share begin(), which asks the question and, on "A", feeds the stored records to the
 * list. Both write functions empty the list they are given, so a caller that wants its count must
 * take it first. Failures come back as message text, and showing it is left to the caller.
 */
#include "setup/imports/import_files.h"

#include <cerrno>
#include <cstring>

#include "common/address/aka_lookup.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "setup/text_config/config_set_files.h"

namespace {

struct KindOf {
    RecordFileKind kind;
    std::string_view name;
    uint16_t recordSize;
};

// The size of an area record follows from maxExports, so this is worked out per run, while the
// node file has one fixed size.
KindOf areasOf(const ImportPlace& place) {
    return {RecordFileKind::areas, "tolvo.ar", areaRecordSize(place.maxExports)};
}
constexpr KindOf kNodes{RecordFileKind::nodes, "tolvo.nod", kNodeRecordSize};

std::string existingFile(const ImportPlace& place, std::string_view name) {
    return resolveExisting(place.systemDir, name);
}

bool fileExists(const std::string& path) {
    File file;
    // An error other than ENOENT counts as an existing file, so one that is there but can't be
    // opened leads to the question and not to a silent overwrite.
    return file.open(path, kOpenRead) || file.error() != ENOENT;
}

// 'A' add, 'O' overwrite (also without a file), 0 cancelled.
char addOrOverwrite(const ImportPlace& place, const KindOf& kind, const AddOverwriteQuestion& ask) {
    if (!fileExists(existingFile(place, kind.name))) return 'O';
    return ask(std::string(kind.name) + " already exists. [A]dd, [O]verwrite, [C]ancel ?");
}

template <class KeepRecord>
ImportStart begin(const ImportPlace& place, const KindOf& kind, const AddOverwriteQuestion& ask, KeepRecord keep) {
    const char choice = addOrOverwrite(place, kind, ask);
    if (choice == 'O') return {true, {}};
    // go is false with an empty failure here, which the caller takes as cancelled and ends without
    // a message.
    if (choice != 'A') return {};
    RecordFileImage image;
    bool exists = false;
    if (!readRecordFileImage(place.systemDir, kind.kind, kind.recordSize, image, exists).empty())
        return {false, "Can't open file " + std::string(kind.name) + " for input"};
    for (std::vector<uint8_t>& record : image.records)
        if (!keep(std::move(record))) return {false, "Out of memory"};
    return {true, {}};
}

std::string write(const ImportPlace& place, const KindOf& kind, std::vector<std::vector<uint8_t>> records) {
    RecordFileImage image;
    bool exists = false;
    // Only the records of this image are replaced below; whatever else it carries goes back to the
    // writer. An image that can't be read is reset and doesn't stop the write.
    if (!readRecordFileImage(place.systemDir, kind.kind, kind.recordSize, image, exists).empty()) image = {};
    image.records = std::move(records);
    if (!writeRecordFileImage(place.systemDir, kind.kind, kind.recordSize, image, place.nowUnix).empty())
        return "Can't open file " + std::string(kind.name) + " for output";
    return {};
}

}  // namespace

SourceFile readSourceFile(const std::string& path, size_t limit) {
    SourceFile source;
    File file;
    if (!file.open(path, kOpenRead | kOpenRegularOnly)) {
        source.state = file.error() == ENOENT ? SourceState::notFound : SourceState::readError;
        return source;
    }
    const int64_t size = file.size();
    if (size < 0) {
        source.state = SourceState::readError;
        return source;
    }
    // Tested before the buffer is made, so an oversized file costs no memory. A file of exactly
    // limit bytes is still read.
    if (static_cast<uint64_t>(size) > limit) {
        source.state = SourceState::tooLarge;
        return source;
    }
    source.bytes.resize(static_cast<size_t>(size));
    const ssize_t got = file.read(source.bytes.data(), source.bytes.size());
    if (got < 0) {
        source.bytes.clear();
        source.state = SourceState::readError;
        return source;
    }
    source.bytes.resize(static_cast<size_t>(got));  // a file that shrank while read is taken as far as it went
    source.state = SourceState::read;
    return source;
}

ImportStart beginAreaImport(const ImportPlace& place, const AddOverwriteQuestion& ask, AreaImportList& list) {
    return begin(place, areasOf(place), ask,
                 [&list](std::vector<uint8_t> record) { return list.keep(std::move(record)); });
}

ImportStart beginNodeImport(const ImportPlace& place, const AddOverwriteQuestion& ask, NodeImportList& list) {
    return begin(place, kNodes, ask, [&list](const std::vector<uint8_t>& record) {
        NodeRecord node{};
        // The shorter of both sizes is copied, so a short record leaves the rest of the node zero.
        std::memcpy(&node, record.data(), std::min(record.size(), sizeof node));
        return list.add(node) != AddOutcome::full;
    });
}

std::string writeImportedAreas(const ImportPlace& place, AreaImportList& list) {
    std::string failure = write(place, areasOf(place), std::move(list.records()));
    // The vector was moved from above; clearing it gives it a known state, whether or not the
    // write failed.
    list.records().clear();
    return failure;
}

std::string writeImportedNodes(const ImportPlace& place, NodeImportList& list) {
    std::vector<std::vector<uint8_t>> records;
    for (const NodeRecord& node : list.records()) {
        // write() takes records as byte vectors, so each node is copied out as its raw bytes.
        const auto* bytes = reinterpret_cast<const uint8_t*>(&node);
        records.emplace_back(bytes, bytes + sizeof node);
    }
    list.records().clear();
    return write(place, kNodes, std::move(records));
}

FtnAddress importedAddress(const ImportPlace& place, FtnAddress address) {
    (void)fromFakenet(place.akas, address);
    return address;
}
