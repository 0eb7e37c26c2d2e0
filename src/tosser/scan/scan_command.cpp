/*
 * Runs a scan from opening the tables to saving the areas. The JAM and Hudson scans find the
 * outgoing messages and pass each one to the same exporter callback, which shares one packet
 * output, one journal and one message buffer. The journal has to be started before the first
 * export, and it is cleared only after the packets have been handed over. Failures inside the
 * scans are left in the run state, from which the exit code is later made, so the body itself
 * returns kExitOk.
 */
#include "tosser/scan/scan_command.h"
#include "common/run/error_state.h"
#include "tosser/uplinks/bcl_create.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "common/run/switch_parser.h"
#include "config/config_options.h"
#include "config/directory_setting.h"
#include "config/records/area_record.h"
#include "config/run_context.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_writer.h"
#include "msgbase/msg/netmail_scan.h"
#include "tosser/areamgr/request_hooks.h"
#include "tosser/areas/area_load.h"
#include "tosser/areas/area_save.h"
#include "tosser/areas/area_table.h"
#include "tosser/areas/seenby_rebuild.h"
#include "tosser/nodes/node_table.h"
#include "tosser/run/command_close.h"
#include "tosser/run/command_open.h"
#include "tosser/run/command_output.h"
#include "tosser/run/command_run.h"
#include "tosser/scan/scan_export.h"
#include "tosser/scan/scan_hudson.h"
#include "tosser/scan/scan_jam.h"
#include "tosser/scan/scan_journal.h"
#include "transport/bundles/bundle_pack.h"
#include "transport/packets/outbound_packets.h"

namespace {

// Lists the areas that have a JAM path, in table order. Each entry carries its index in the table
// because positions in the list can differ: with JAM areas at 0 and 2 and a Hudson area at 1, the
// second entry holds index 2.
std::vector<JamScanBase> jamScanBases(const AreaTable& table) {
    std::vector<JamScanBase> bases;
    for (size_t i = 0; i < table.areas.size(); ++i) {
        const AreaEntry& area = table.areas[i];
        if (area.jamPath.empty()) continue;
        // Inactive and local areas stay in the list with echo false; they are not dropped here.
        const bool echo = (area.options & kAreaActive) && !(area.options & kAreaLocal);
        bases.push_back({i, area.areaTag, area.jamPath, echo});
    }
    return bases;
}

}  // namespace

int scanCommand(CommandRun& command, int, char**) {
    RunContext& run = command.run;
    const uint32_t sw = run.switches;
    const bool scanAll = (run.config.mbOptions & kMbScanAlways) || (sw & switchBit('S'));
    HudsonBase& hudson = command.hudson;
    RequestHooks hooks(command);
    openCommand(command, (sw & switchBit('A')) ? NetmailRequests::skip : NetmailRequests::answer, hooks);
    sendAutoBcl(command);
    AreaTable& areas = command.areas;
    // Messages are marked sent in the real files, so the writer is opened on those and must be
    // closed on the same set below.
    hudsonOpenWrite(hudson, HudsonFiles::real);

    PacketOutput packets = commandPacketOutput(command, areas.links, PacketBundling::workingName);
    SeenByWork work;
    // A journal that cannot be started ends the run before anything is exported, since the next
    // run could not finish broken-off work without it.
    ScanJournal journal(scanJournalPath(run.systemDir), run.state.startTime);
    if (!journal.begin())
        fatalPrintf(kExitFileError, "Can't write %s: %s", scanJournalPath(run.systemDir).c_str(), std::strerror(errno));
    ScanExport exportRun{command, areas, packets, work, run.msgIdSerial, &journal};
    // Board 0 stands for a JAM message. The Hudson scan passes 0 as area index too, so the index
    // may be used only when the board is 0.
    const ScanExporter exporter = [&](MessageRecord& message, uint16_t board, size_t areaIndex, uint32_t number) {
        return exportScannedMessage(exportRun, message, board, board == 0 ? &areas.areas[areaIndex] : nullptr, number);
    };

    // Either /H or /N skips JAM, while /E leaves it in.
    if (!(sw & (switchBit('H') | switchBit('N')))) {
        JamScanOptions options;
        options.listDir = command.jam.settings().messageBaseDir;
        options.scanAll = scanAll;
        run.state.counters.jam = static_cast<uint32_t>(
            scanJamBases(command.jam, run.state, jamScanBases(areas), options, exporter, *run.message));
    }
    if (!(sw & switchBit('J'))) {
        HudsonScanOptions options;
        options.listDir = hudsonListDirectory(hudson);
        options.scanAll = scanAll;
        // The switches exclude: /N takes echomail out and /E takes netmail out, so /N alone leaves
        // the netmail boards.
        options.echomail = !(sw & switchBit('N'));
        options.netmail = !(sw & switchBit('E'));
        scanHudsonBase(hudson, run.state, options, exporter, *run.message);
    }

    // Packets that could not be handed over keep their working names: the next run ends them by the journal.
    if (closeCommandOutput(command, packets) && !journal.clear())
        logPrintf(LOG_ALWAYS, "Can't remove %s", scanJournalPath(run.systemDir).c_str());
    // The flag makes finishRun replace the kExitOk returned below.
    if (!hudsonCloseWrite(hudson, HudsonFiles::real)) run.state.hudsonUpdateFailed = 1;
    // The exported messages are sent and marked already: a failed save is logged and does not change the exit code.
    static_cast<void>(closeCommand(command));
    saveAreas(run, areas, AreaRun::scan, run.state.startTime);
    return kExitOk;
}
