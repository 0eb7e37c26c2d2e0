/*
 * Turns the tags listed in tolvo.bde into areas of tolvo.ar and works out the exit code of the
 * command. addNewCommand loads the area file into memory, lets addNewAreas change that list, logs
 * the outcomes, then passes the list and the unhandled tags to saveAreas, which hands both files
 * over as one set. The work before that step is done on the copy in memory. With /A the export
 * runs last, even when an earlier step failed.
 */
#include "tools/addnew/add_new_command.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/run/exit_codes.h"
#include "common/run/logging.h"
#include "common/run/switch_parser.h"
#include "common/text/printable_text.h"
#include "config/auto_export/auto_export.h"
#include "config/config_set_change.h"
#include "config/records/record_file.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "tools/addnew/new_area_list.h"
#include "tools/tool_switches.h"
#include "tools/tools_run.h"

namespace {

constexpr std::string_view kNewAreasName = "tolvo.bde";

// creationTime travels with the list so that areaFileBytes can put the old value into the header
// of the rewritten file.
struct LoadedAreas {
    AreaList list;
    uint32_t creationTime = 0;
};

// The whole area file, read under its lock and closed again; none (said in the log) when it cannot be.
std::optional<LoadedAreas> loadAreas(const RunContext& run) {
    RecordFile file;
    RecordFileOptions options;
    options.maxExports = run.config.maxExports;
    const RecordFileStatus status = file.openRecordFile(run.systemDir, RecordFileKind::areas, options);
    if (status != RecordFileStatus::ok) {
        logPrintf(LOG_ALWAYS, "Can't open tolvo.ar: %s", printableText(file.failureDetail(status)).c_str());
        return std::nullopt;
    }
    // A file with exactly kMaxAddNewAreas records still passes: nothing can be added to it, but
    // tags it already holds can be recognised and dropped from tolvo.bde.
    if (file.recordCount() > kMaxAddNewAreas) {
        logPrintf(LOG_ALWAYS, "tolvo.ar holds more than %zu areas: no areas added", kMaxAddNewAreas);
        return std::nullopt;
    }
    LoadedAreas loaded;
    loaded.creationTime = file.header().creationTime;
    // The record size and export count come from the opened file, so new records get the same
    // layout as the ones already there.
    loaded.list.recordSize = static_cast<uint16_t>(file.recordSize());
    loaded.list.maxExports = file.maxExports();
    for (size_t n = 0; n < file.recordCount(); ++n) {
        // One unreadable record gives up the whole load. The list later replaces the complete
        // file, so a partial list would lose the records that are missing from it.
        if (!file.readRecord(n)) {
            logPrintf(LOG_ALWAYS, "Can't read tolvo.ar: %s",
                      printableText(file.failureDetail(RecordFileStatus::ioError)).c_str());
            return std::nullopt;
        }
        const std::span<uint8_t> record = file.recordBuffer().first(loaded.list.recordSize);
        loaded.list.records.emplace_back(record.begin(), record.end());
    }
    if (!file.closeRecordFile()) {
        logPrintf(LOG_ALWAYS, "Can't read tolvo.ar: %s",
                  printableText(file.failureDetail(RecordFileStatus::ioError)).c_str());
        return std::nullopt;
    }
    return loaded;
}

struct Counts {
    unsigned added = 0;
    unsigned present = 0;
};

Counts logResults(const std::vector<NewAreaResult>& results) {
    // An invalid tag raises neither count, so a run that met only invalid tags reports 0 added and
    // 0 present.
    Counts counts;
    for (const NewAreaResult& r : results) {
        const std::string tag = printableText(r.tag);
        switch (r.outcome) {
            case NewAreaOutcome::added:
                logPrintf(LOG_ALWAYS, "Adding area %s", tag.c_str());
                ++counts.added;
                break;
            case NewAreaOutcome::present:
                logPrintf(LOG_ALWAYS, "Area %s is already present", tag.c_str());
                ++counts.present;
                break;
            case NewAreaOutcome::invalidTag: logPrintf(LOG_ALWAYS, "Invalid area tag %s skipped", tag.c_str()); break;
        }
    }
    return counts;
}

// The new tolvo.ar and the end of tolvo.bde (or what is left of it) as one change: a failure or a stop before
// it is complete keeps both as they were, so the next AddNew finds the same tags.
[[nodiscard]] bool saveAreas(const RunContext& run, const LoadedAreas& areas, bool anyAdded,
                             const std::vector<BadEchoEntry>& left) {
    const std::string areaBytes =
        areaFileBytes(areas.list, areas.creationTime, static_cast<uint32_t>(run.state.startTime));
    const std::string_view leftBytes(reinterpret_cast<const char*>(left.data()), left.size() * sizeof(BadEchoEntry));
    std::vector<NewConfigFile> files;
    // When no area was added, tolvo.ar is left out of the set and only tolvo.bde changes, for
    // instance when every tag was already present.
    if (anyAdded)
        files.push_back(
            {"tolvo.ar", {reinterpret_cast<const uint8_t*>(areaBytes.data()), areaBytes.size()}, kSharedFileMode});
    std::vector<std::string_view> removals;
    // With no tags left over the list file is removed; otherwise it is rewritten with just the
    // remaining entries, as the raw bytes of the structs.
    if (left.empty())
        removals.push_back(kNewAreasName);
    else
        files.push_back(
            {kNewAreasName, {reinterpret_cast<const uint8_t*>(leftBytes.data()), leftBytes.size()}, kSharedFileMode});
    if (const std::string failed = replaceConfigSet(run.systemDir, files, removals); !failed.empty()) {
        logPrintf(LOG_ALWAYS, "%s; tolvo.bde is kept", printableText(failed).c_str());
        return false;
    }
    return true;
}

int runAutoExport(const RunContext& run) {
    // Each problem is logged, and a single one is enough for kExitFileError.
    const std::vector<std::string> problems = autoExport(run.config, run.systemDir);
    for (const std::string& problem : problems) logMessage(printableText(problem), LOG_ALWAYS);
    return problems.empty() ? kExitOk : kExitFileError;
}

}  // namespace

int addNewCommand(ToolsRun& tools, int argc, char** argv) {
    const uint32_t switches = parseToolSwitches(argc, argv, switchBit('A'));
    writeRunHeader(switches);
    const RunContext& run = tools.run;
    int code = kExitOk;
    if (std::optional<LoadedAreas> areas = loadAreas(run)) {
        const AreaDefaultsLoad defaults =
            loadAreaDefaults(run.systemDir, run.config.maxExports, AreaDefaultsReader::tools);
        const std::string bdePath = resolveExisting(run.systemDir, kNewAreasName);
        const std::vector<BadEchoEntry> entries = readBadEchoList(bdePath).entries;
        // Changes areas->list in place; done holds the outcome per tag and how many entries were
        // not reached.
        const NewAreasDone done = addNewAreas(areas->list, defaults.defaults.bytes, run.config, entries);
        const Counts counts = logResults(done.results);
        if (counts.added + counts.present > 0) std::puts("");
        // addNewAreas works from the back of the list, so what it did not reach is the front part.
        // With 5 entries and unhandled 3, entries 0 to 2 are kept.
        const std::vector<BadEchoEntry> left(entries.begin(),
                                             entries.begin() + static_cast<std::ptrdiff_t>(done.unhandled));
        // A negative size skips the save, as there is no list to shorten or remove. An existing
        // list without entries does go through saveAreas, which removes it.
        if (fileSize(bdePath) >= 0 && !saveAreas(run, *areas, counts.added > 0, left)) {
            code = kExitFileError;
        } else {
            if (!left.empty())
                logPrintf(LOG_ALWAYS, "tolvo.ar is full (%zu areas): %zu tags kept in tolvo.bde", kMaxAddNewAreas,
                          left.size());
            logPrintf(LOG_ALWAYS, "Areas added: %u, areas already present: %u", counts.added, counts.present);
        }
    } else {
        code = kExitFileError;
    }
    if (switches & switchBit('A')) {
        const int exported = runAutoExport(run);
        // An earlier failure keeps its exit code; the result of the export counts only when
        // everything before it went well.
        if (code == kExitOk) code = exported;
    }
    return code;
}
