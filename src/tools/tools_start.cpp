/*
 * Brings a tools run up and closes it again. The start-up enters the system directory, loads the
 * configuration, takes the lock, reserves serials, checks the directories and fills the board
 * table; later steps use what earlier ones set, and a failed check or load ends the run. The
 * serial remembered at load connects this to the exit handler, which compares it with the current
 * one to decide on writing back.
 */
#include <array>
#include <cstdio>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/run/version_text.h"
#include "common/text/field_text.h"
#include "config/config_bytes.h"
#include "config/config_normalise.h"
#include "config/config_write_back.h"
#include "config/program_frame.h"
#include "config/records/record_file.h"
#include "config/startup.h"
#include "msgbase/hudson_maint/hudson_maint_work.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "tools/tools_run.h"

namespace {

void loadConfig(ToolsRun& tools) {
    RunContext& run = tools.run;
    std::array<std::byte, kConfigRecordSize> bytes{};
    std::string failure;
    // At the first load the log is not configured yet, so the reason goes to the console.
    if (!readConfigBeforeLock(run, bytes, &failure))
        consoleExit("Can't read tolvo.cfg\n" + failure + "\n", kExitFileError);
    run.config = *configFromBytes(bytes);
    // Taken before normaliseConfig, so that it is the value the file held.
    tools.serialAtLoad = run.config.lastMsgIdSerial;
    normaliseConfig(run.config, ConfigProgram::tools);
}

void checkDirectories(const RunContext& run) {
    const ConfigRecord& cfg = run.config;
    // A zone of 0 in the first address means that no main address was entered.
    if (cfg.akaList[0].address.zone == 0) consoleExit("Main nodenumber not defined in Tolconf\n", kExitConfigError);
    if (fieldText(cfg.netmailPath).empty() || fieldText(cfg.messageBasePath).empty() ||
        fieldText(cfg.inboundPath).empty() || fieldText(cfg.outboundPath).empty())
        consoleExit("Not all subdirectories are defined in Tolconf\n\n", kExitConfigError);
    const DirectoryCheck checks[] = {{cfg.netmailPath, "netmail"},
                                     {cfg.messageBasePath, "message base"},
                                     {cfg.inboundPath, "inbound"},
                                     {cfg.outboundPath, "outbound"}};
    if (!checkRunDirectories(run, checks))
        consoleExit("Please enter the required subdirectories first!\n", kExitConfigError);
}

}  // namespace

void toolsStartUp(ToolsRun& tools) {
    RunContext& run = tools.run;
    enterSystemDirectory(run);
    run.msgIdSerial.runStart = run.state.startTime;
    // Kept as one callable because lockAndSettleConfig gets it too and may load again. Whatever is
    // derived from the configuration is set in here, or it would go stale after a second load.
    const auto load = [&tools, &run] {
        loadConfig(tools);
        configureLog(logSettingsOf(run.config), LogFlavour::Tools);
        std::string baseDir = absolutePath(run.directory(run.config.messageBasePath));
        // An empty path stays empty, which settleToolsWorkFiles takes as nothing to settle.
        if (!baseDir.empty() && baseDir.back() != '/') baseDir += '/';
        tools.hudsonBaseDir = baseDir;
    };
    load();
    setLogVersionText(versionLong());
    setRunStartTime(run.state.startTime);
    lockAndSettleConfig(run, load);
    reserveSerialsOnDisk(run);
    const ConfigRecord& cfg = run.config;
    checkDirectories(run);

    RecordFile areas;
    RecordFileOptions options;
    options.maxExports = cfg.maxExports;
    // Evaluated from left to right: the table is filled only from an opened file, and a failed
    // close counts as a failed read.
    if (areas.openRecordFile(run.systemDir, RecordFileKind::areas, options) != RecordFileStatus::ok ||
        !fillBoardTable(tools.boards, areas, cfg) || !areas.closeRecordFile())
        fatalExit(kExitFileError, "Can't read file tolvo.ar");
}

void settleToolsWorkFiles(const ToolsRun& tools) {
    // Logged when it fails; the next tool that touches the base settles it first.
    if (!tools.hudsonBaseDir.empty()) static_cast<void>(hudsonSettleMaintenance(tools.hudsonBaseDir));
}

void toolsExitHandler(ToolsRun& tools) {
    RunContext& run = tools.run;
    if (tools.serialAtLoad == 0) {  // no configuration loaded: nothing to write back, no Active line
        run.lock = {};
        return;
    }
    closeRun(run.lock, ActiveLine::afterWriteBack, [&tools, &run] {
        // Without a serial to write back, the configuration file isn't opened at all.
        if (!toolsWriteBackSerial(tools.serialAtLoad, run.config.lastMsgIdSerial)) return;
        File file;
        const uint32_t serial = run.config.lastMsgIdSerial;
        // Writes just the bytes of the serial at their offset. The configuration in memory was
        // normalised after loading, so writing all of it would change other settings in the file.
        // A failure is only reported and leaves the exit code alone.
        if (!(file.open(run.configPath, kOpenWrite) &&
              file.writeFullyAt(&serial, sizeof serial, kMsgIdSerialRange.offset) && file.close()))
            std::fputs("\nCan't write tolvo.cfg\n", stdout);
    });
    // Makes a second call take the early return above, so the serial isn't written twice.
    tools.serialAtLoad = 0;
}
