/*
 * Runs one item of the import menu, picked by its label. The items of the two tables share
 * runListImport, which asks about the existing file, reads the source into a list, writes the list
 * and reports the count; the table row supplies the reader and a message. The other two items
 * complete existing areas in place, so they ask no add or overwrite question. In a list import
 * writing is the last step, so a cancel or a failed read before it leaves the old file alone.
 */
#include "setup/imports/import_menu.h"

#include <algorithm>
#include <functional>

#include "common/text/string_printf.h"
#include "platform/clock.h"
#include "setup/imports/area_sources.h"
#include "setup/imports/completing_imports.h"
#include "setup/imports/node_sources.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/field_checks.h"

namespace {

// No source of ours is larger: 8000 areas of the largest record, with room for a header and extra data.
constexpr size_t kSourceLimit = 32u << 20;

using AreaReader = ReadResult (*)(std::span<const uint8_t>, AreaSource&);
using NodeReader = ReadResult (*)(std::span<const uint8_t>, NodeSource&);

// tooMany is the message for a source file above kSourceLimit; runListImport hands it to
// askSource. A list that fills up while reading is reported through the reader's own result.
struct AreaImportItem {
    std::string_view label;
    AreaReader read;
    std::string_view tooMany;
};
struct NodeImportItem {
    std::string_view label;
    NodeReader read;
    std::string_view tooMany;
};

// runImportItem compares the label with the text it is given, so a label must match that text
// exactly.
constexpr AreaImportItem kAreaItems[] = {
    {"Import Areas.BBS", readAreasBbs, "Too many areas listed in Areas.BBS"},
    {"Import Folder.FD", readFolderFd, "Too many areas listed in Areas.BBS"},
    {"Import AreaFile.FD", readTosScanAreas, "Too many areas listed in AreaFile.FD"},
    {"Import AREAFILE.GE", readGEchoAreas, "Too many areas listed in GEcho Area file"},
    {"Import V1 areas", readV1Areas, "Too many areas listed in the source file"},
    {"Import IMAIL.Ar", readImailAreas, "Too many areas listed in IMAIL.AR"},
};
constexpr NodeImportItem kNodeItems[] = {
    {"Import NodeFile.FD", readTosScanNodes, "Too many nodes listed in NodeFile.FD"},
    {"Import NODEFILE.GE", readGEchoNodes, "Too many nodes listed in GEcho nodes file"},
    {"Import V1 nodes", readV1Nodes, "Too many nodes listed"},
    {"Import IMAIL.Nd", readImailNodes, "Too many nodes listed in IMAIL.Nd"},
};

// akas is a view into context.config, so the context must outlive the place. The time is taken
// once here and serves the whole run.
ImportPlace placeOf(const ImportMenuContext& context) {
    ImportPlace place;
    place.systemDir = context.systemDir;
    place.maxExports = storedMaxExports(context);
    place.akas = std::span<const AkaEntry>(context.config.akaList, kAkaCount);
    place.nowUnix = static_cast<uint32_t>(timeNow());
    return place;
}

char askAddOverwrite(UiContext& ui, std::string_view question) {
    const char answer = askChoice(ui, question, "ACO");
    // 'C' becomes 0, the value that the begin functions treat as cancelled.
    return answer == 'C' ? 0 : answer;
}

// The source file asked for and read; empty (after the message) when there is none to read.
std::optional<SourceFile> askSource(UiContext& ui, std::string_view title, std::string_view tooLarge) {
    const std::string path = askFileName(ui, title, FileNamePurpose::source);
    if (path.empty()) return std::nullopt;
    SourceFile source = readSourceFile(resolvedPath(path, ui.settings.systemDirectory), kSourceLimit);
    // Only a file that was read returns from inside the switch; the other states show their
    // message and fall out to the empty result.
    switch (source.state) {
        case SourceState::read: showWorking(ui); return source;
        case SourceState::notFound: messageBox(ui, "Can't find the requested file."); break;
        case SourceState::readError: messageBox(ui, "Read error"); break;
        case SourceState::tooLarge: messageBox(ui, tooLarge); break;
    }
    return std::nullopt;
}

// The common frame: start, source, reading, writing, the count.
template <class List, class Source, class Reader, class Begin, class Write>
void runListImport(UiContext& ui, const ImportPlace& place, List& list, std::string_view tooMany, Begin begin,
                   Reader read, const std::function<Source(List&)>& sourceOf, Write write, const char* counted) {
    // This comes before the source is asked for, so after "A" the stored records are already in
    // the list when the reader adds its own. A repeat of a stored area name is therefore found
    // like a repeat within the source.
    const ImportStart start = begin(
        place, [&ui](std::string_view q) { return askAddOverwrite(ui, q); }, list);
    if (!start.go) {
        if (!start.failure.empty()) messageBox(ui, start.failure);
        return;
    }
    const std::optional<SourceFile> source = askSource(ui, " Source file ", tooMany);
    if (!source) return;
    // The source object refers to the list, so what the reader inserts through it is what gets
    // counted and written below.
    Source to = sourceOf(list);
    const ReadResult result = read(source->bytes, to);
    // No message here: the run ends quietly and nothing is written, even if some records had been
    // read.
    if (result.end == ReadEnd::aborted) return;
    if (result.end == ReadEnd::failed) {
        messageBox(ui, result.message);
        return;
    }
    // Taken before the write, which empties the list. Records loaded by "A" count too: 10 stored
    // and 3 new areas are reported as 13.
    const size_t count = list.size();
    if (const std::string failure = write(place, list); !failure.empty()) {
        messageBox(ui, failure);
        return;
    }
    messageBox(ui, stringPrintf(counted, static_cast<unsigned>(count)));
}

void runRaInfo(UiContext& ui, const ImportMenuContext& context, const ImportPlace& place) {
    const uint16_t bbs = context.config.bbsProgram;
    if (!isRemoteAccess(bbs)) messageBox(ui, "This function only supports RemoteAccess");
    // The last argument is the text for an oversized file, which here reads the same as a failed
    // read.
    const std::optional<SourceFile> source = askSource(ui, " MESSAGES.RA file ", "Read error");
    if (!source) return;
    // For another BBS program this stays at its default, so after the message above and the file
    // question the box reports 0 areas.
    CompletionResult result;
    if (isRemoteAccess(bbs))
        result = completeFromMessagesRa(place, bbs, source->bytes,
                                        [&ui] { return static_cast<char>(askYesNo(ui, "Also set Board Code?", 'Y')); });
    messageBox(ui, result.failure.empty() ? stringPrintf("%u areas processed", result.count) : result.failure);
}

void runBackbone(UiContext& ui, const ImportPlace& place) {
    const std::string path = askFileName(ui, " BACKBONE.NA file ", FileNamePurpose::source);
    if (path.empty()) return;
    // Read directly and not through askSource, because this source has its own much lower limit
    // and its own text for a file above it.
    const SourceFile source = readSourceFile(resolvedPath(path, ui.settings.systemDirectory), kBackboneLimit);
    if (source.state != SourceState::read) {
        messageBox(ui, source.state == SourceState::notFound   ? "Can't find the requested file."
                       : source.state == SourceState::tooLarge ? "Not enough memory"
                                                               : "Read error");
        return;
    }
    showWorking(ui);
    const CompletionResult result = completeFromBackbone(place, source.bytes);
    messageBox(ui, result.failure.empty() ? stringPrintf("%u descriptions imported", result.count) : result.failure);
}

}  // namespace

unsigned storedMaxExports(const ImportMenuContext& context) {
    // The size of an area record follows from this number, so what the file was written for goes
    // before the configuration; a changed setting would otherwise split the file at the wrong
    // places. The lower bound applies to either value.
    const unsigned stored = context.maxExportsOnDisk != 0 ? context.maxExportsOnDisk : context.config.maxExports;
    return std::max(stored, kMinExportsLimit);
}

bool runImportItem(UiContext& ui, ImportMenuContext& context, std::string_view label) {
    const ImportPlace place = placeOf(context);
    for (const AreaImportItem& item : kAreaItems) {
        if (item.label != label) continue;
        // The list is made anew for each run, so an earlier "Skip" answer and the boards used then
        // have no effect on this one. The question lambda holds ui by reference and lives no
        // longer than the list.
        AreaImportList list(place.maxExports, [&ui](std::string_view name) {
            return askChoice(
                ui, stringPrintf("%.32s is listed more than once. [S]kip, [A]bort ?", std::string(name).c_str()), "SA");
        });
        runListImport<AreaImportList, AreaSource>(
            ui, place, list, item.tooMany, beginAreaImport, item.read,
            [&](AreaImportList& l) {
                // Holds references to place and the list, both of which live in this function
                // until the import is done.
                return AreaSource{place, context.defaults, l};
            },
            writeImportedAreas, "%u areas processed");
        return false;
    }
    for (const NodeImportItem& item : kNodeItems) {
        if (item.label != label) continue;
        NodeImportList list;
        runListImport<NodeImportList, NodeSource>(
            ui, place, list, item.tooMany, beginNodeImport, item.read,
            [&](NodeImportList& l) {
                return NodeSource{place, l};
            },
            writeImportedNodes, "%u nodes processed");
        return false;
    }
    // These two labels are in neither table. A label that matches nothing at all does nothing.
    if (label == "Import RA info") runRaInfo(ui, context, place);
    if (label == "Import Backbone.NA") runBackbone(ui, place);
    // The result is false on every path, since the imports only read the configuration in memory.
    return false;
}
