/*
 * Maintains the message bases: first the Hudson base as a whole, then the JAM areas one by one.
 * The switches choose which of the two are done and how, and area tags narrow the JAM part to the
 * areas named. For JAM, selected() filters the records of tolvo.ar, jamMaintainArea() does the
 * work, and the modified flag of a rewritten area is cleared in its record. Failures of single JAM
 * bases are collected and decide the exit code only at the end.
 */
#include "tools/maint_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/run/switch_parser.h"
#include "common/text/field_text.h"
#include "common/text/printable_text.h"
#include "common/text/text_compare.h"
#include "config/records/record_file.h"
#include "msgbase/hudson_maint/hudson_maint.h"
#include "msgbase/jam/jam_date.h"
#include "msgbase/jam/jam_maintain.h"
#include "msgbase/jam/jam_settings.h"
#include "tools/hudson_maint/hudson_pass.h"
#include "tools/tool_switches.h"
#include "tools/tools_run.h"
#include "tools/tools_usage.h"
#include "tools/tosser_work.h"

namespace {

constexpr uint32_t kMaintSwitches = switchBit('B') | switchBit('C') | switchBit('D') | switchBit('F') | switchBit('H') |
                                    switchBit('J') | switchBit('N') | switchBit('O') | switchBit('P') | switchBit('Q') |
                                    switchBit('R') | switchBit('T') | switchBit('U') | switchBit('X');

// /D purges by the area's settings, /R takes "Re:" off the subjects.
JamMaintainOptions maintainOptions(uint32_t switches) {
    // With neither switch the defaults stand, and the selected bases still go through maintenance.
    JamMaintainOptions options;
    if (switches & switchBit('D')) options.purge = JamPurge::bySettings;
    if (switches & switchBit('R')) options.subjects = JamSubjects::prefixesStripped;
    return options;
}

// matched is kept across all the areas, so that tags nobody answered to can be reported after the
// loop.
struct AreaTag {
    std::string tag;
    bool matched = false;
};

bool selected(const AreaRecord& area, uint32_t switches, std::vector<AreaTag>& tags) {
    if (area.jamBase.view().empty() || !(area.options & kAreaActive)) return false;
    // With /Q an area is left out unless its modified flag is set.
    if ((switches & switchBit('Q')) && !(area.areaFlags & kAreaModified)) return false;
    // No tags means no restriction: whatever passed the tests above is taken.
    if (tags.empty()) return true;
    bool any = false;
    // The loop does not stop at the first match. If the same tag is given twice, both entries are
    // marked; otherwise the second would be reported as unknown.
    for (AreaTag& tag : tags)
        if (compareNoCase(tag.tag, area.areaName.view()) == 0) any = tag.matched = true;
    return any;
}

// Whether every selected base that could be read was written back; a base that could not be written stays as it
// was (or is finished by the next program to open it) and the other bases are still maintained.
enum class JamWrites { AllWritten, SomeFailed };

JamWrites maintainJamAreas(ToolsRun& tools, uint32_t switches, std::vector<AreaTag>& tags) {
    RunContext& run = tools.run;
    RecordFile areas;
    RecordFileOptions options;
    options.maxExports = run.config.maxExports;
    if (areas.openRecordFile(run.systemDir, RecordFileKind::areas, options) != RecordFileStatus::ok)
        fatalExit(kExitFileError, "Can't read file tolvo.ar");
    // Settings and time are worked out once, so all areas of a run are measured against the same
    // moment.
    const JamSettings settings = jamSettingsFromConfig(run.config, JamProgram::Tools);
    const uint32_t now = static_cast<uint32_t>(run.state.startTime + jamDateOffset());
    int64_t saved = 0;
    bool first = true;
    JamWrites writes = JamWrites::AllWritten;
    for (size_t n = 0; n < areas.recordCount(); ++n) {
        if (!areas.readRecord(n)) fatalExit(kExitFileError, "Can't read file tolvo.ar");
        AreaRecord& area = areas.areaRecord();
        if (!selected(area, switches, tags)) continue;
        // Printed at the first selected area, so a run that selects none prints no heading.
        if (first) std::puts("Processing jam areas...");
        first = false;
        const JamMaintainRequest request{area, maintainOptions(switches), fieldText(run.config.sysopName), now,
                                         settings.sharing};
        switch (jamMaintainArea(request, saved)) {
            case JamMaintainResult::Rewritten:
                // Cleared only after the base has been rewritten. In the other cases the flag
                // stays, and a later run with /Q selects the area again.
                area.areaFlags &= static_cast<uint8_t>(~kAreaModified);
                // n is still the record read at the top of the loop, so the changed flag goes back
                // to the same place.
                if (!areas.writeRecord(n)) fatalExit(kExitFileError, "Can't write file tolvo.ar");
                break;
            // Remembered for the exit code, while the loop goes on with the next area.
            case JamMaintainResult::WriteFailed: writes = JamWrites::SomeFailed; break;
            // These do not affect the exit code of Maint.
            case JamMaintainResult::NotOpened:
            case JamMaintainResult::Damaged: break;
        }
    }
    // A failing close counts as a failed write, because records may have been changed in the loop.
    if (!areas.closeRecordFile()) fatalExit(kExitFileError, "Can't write file tolvo.ar");
    for (const AreaTag& tag : tags)
        if (!tag.matched)
            logPrintf(LOG_ALWAYS, "%s is not a JAM area or does not exist", printableText(tag.tag).c_str());
    if (saved > 0) logPrintf(LOG_STATS, "Space saved (JAM) : %lld bytes", static_cast<long long>(saved));
    return writes;
}

}  // namespace

int maintCommand(ToolsRun& tools, int argc, char** argv) {
    const uint32_t switches = parseToolSwitches(argc, argv, kMaintSwitches);
    writeRunHeader(switches);
    // Comes before both parts, so leftovers of a toss hold back the JAM areas as well as the
    // Hudson base.
    if (tosserWorkLeft(tools, "Maint", TosserWork::journals)) return kExitFileError;
    std::vector<AreaTag> tags;
    // Everything after the command name is taken as an area tag; whether it exists shows only when
    // the areas have been read.
    for (int i = 2; i < argc; ++i) tags.push_back({argv[i]});
    // An empty Hudson base (or none) has nothing to maintain. A Hudson base that must wait for a toss does not
    // hold back the JAM areas.
    int hudson = kExitOk;
    if (!(switches & switchBit('J')) && hudsonBasePresent(tools.run.config)) {
        // Conflicts are reported only when the Hudson pass is about to run, so /J keeps them out
        // of the log.
        reportBoardConflicts(tools);
        // The switch bits serve directly as flags of the pass. The mask holds back those that are
        // meant for this command alone.
        hudson = runHudsonPass(tools, switches & hudson_maint::kMaintSwitches);
    }
    // With area tags /H is ignored: the tags name JAM areas.
    if ((switches & switchBit('H')) && tags.empty()) return hudson;
    const JamWrites jam = maintainJamAreas(tools, switches, tags);
    // The Hudson result takes precedence: if that part returned kExitFileError and a JAM base
    // could not be written either, the exit code is kExitFileError.
    if (hudson != kExitOk) return hudson;
    return jam == JamWrites::AllWritten ? kExitOk : kExitResources;
}
