#include "setup/settings/setup_program.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/run/exit_codes.h"
#include "common/run/version_text.h"
#include "common/text/field_text.h"
#include "common/text/printable_text.h"
#include "common/text/text_compare.h"
#include "config/auto_export/auto_export.h"
#include "config/config_bytes.h"
#include "config/config_options.h"
#include "config/config_set_change.h"
#include "config/config_version.h"
#include "config/directory_setting.h"
#include "config/program_frame.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/file_backup.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/program_lock.h"
#include "platform/system_dir.h"
#include "setup/area_manager/area_editor.h"
#include "setup/area_manager/area_manager.h"
#include "setup/area_manager/netmail_board_editor.h"
#include "setup/author_message/author_menu.h"
#include "setup/imports/import_menu.h"
#include "setup/listings/listing_menu.h"
#include "setup/migration/migration_menu.h"
#include "setup/node_manager/node_manager.h"
#include "setup/pack_manager/pack_manager.h"
#include "setup/screen/terminal_guard.h"
#include "setup/settings/board_choice.h"
#include "setup/settings/later_editors.h"
#include "setup/settings/opening_screen.h"
#include "setup/settings/settings_tree.h"
#include "setup/settings/setup_files.h"
#include "setup/settings/setup_lock.h"
#include "setup/text_config/pack_rule_check.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/field_checks.h"
#include "setup/ui/menu_loop.h"
#include "setup/uplink_manager/uplink_manager.h"

namespace {

constexpr int kExitNormal = 0;
constexpr int kExitFailure = 1;  // a save failed, a menu could not be made, or tolvo.cfg could not be read

// Everything one run of the program holds.
struct SetupRun {
    RunState state;  // the run's clock, taken as the other programs take it
    std::string systemDir;
    alignas(8) ConfigRecord config{};
    bool changed = false;
    unsigned maxExportsOnDisk = 0;             // what tolvo.ar was written for
    std::optional<FileIdentity> configOnDisk;  // tolvo.cfg as read, to see another program's save
    bool packWriteFailed = false;              // the Pack Manager could not write tolvo.pck
    AreaDefaults defaults;
    int usersChoice = 0;
    ProgramLock lock;
};

uint32_t nowUnix() { return static_cast<uint32_t>(timeNow()); }

// The first argument, in either case, overrides the stored option: with kGenMonochrome set, "/c"
// still gives colour. Other arguments leave the stored choice as it is.
ColourMode displayMode(const ConfigRecord& cfg, int argc, char** argv) {
    ColourMode mode = (cfg.genOptions & kGenMonochrome) != 0 ? ColourMode::monochrome : ColourMode::colour;
    if (argc > 1) {
        if (compareNoCase(argv[1], "/M") == 0) mode = ColourMode::monochrome;
        if (compareNoCase(argv[1], "/C") == 0) mode = ColourMode::colour;
    }
    return mode;
}

// An unset path stays empty instead of being resolved, since takeSetupLock takes an empty string
// as not set.
std::string messageBaseDirectory(const SetupRun& run) {
    std::string stored = directorySetting(fieldText(run.config.messageBasePath));
    return stored.empty() ? stored : resolvedPath(stored, run.systemDir);
}

// The tosser's lock in the message base directory; before that exists (a new system), one in the
// system directory, so that two copies of this program still never edit at once.
std::string lockDirectory(const SetupRun& run) {
    std::string messageBase = messageBaseDirectory(run);
    if (!messageBase.empty() && directoryExists(withoutTerminator(messageBase))) return messageBase;
    return run.systemDir;
}

// Another program wrote tolvo.cfg after we read it: overwriting it is the user's choice.
bool mayOverwriteConfig(UiContext& ui, const SetupRun& run) {
    if (fileIdentity(configFilePath(run.systemDir)) == run.configOnDisk) return true;
    return askYesNo(ui, "tolvo.cfg was changed by another program. Overwrite ?", 'N') == 'Y';
}

AreaManagerSetup areaManagerSetup(SetupRun& run, NewAreaInstall install) {
    return AreaManagerSetup{run.config, run.defaults.bytes, run.systemDir, run.maxExportsOnDisk, install};
}

bool runAction(UiContext& ui, SetupRun& run, ActionId action, std::string_view label) {
    switch (action) {
        case ActionId::none: return false;
        case ActionId::packManager:
            if (packManager(ui) == PackSave::failed) run.packWriteFailed = true;
            return false;
        case ActionId::uplinkManager: return uplinkManager(ui, run.config);
        // tolvo.ar is saved by the Area Manager itself; nothing waits for "Save changes ?".
        case ActionId::areaManager: runAreaManager(ui, areaManagerSetup(run, NewAreaInstall::skip)); return false;
        case ActionId::nodeManager:
            runNodeManager(ui, NodeManagerSetup{run.config, run.systemDir, run.maxExportsOnDisk});
            return false;
        case ActionId::areaDefaults: {
            AreaEditor editor(ui, run.config, AreaEditorMode::defaults, run.defaults.bytes, run.maxExportsOnDisk, {});
            const bool changed = editor.run(1, 2);
            run.usersChoice = usersChoiceOf(run.defaults.record().bbsAttr);  // the save writes it back
            return changed;
        }
        case ActionId::messageToAuthor: sayHiToAuthor(ui, run.config); return false;
        case ActionId::listing:
            runListingItem(ui, ListingContext{run.systemDir, run.config, run.maxExportsOnDisk}, label);
            return false;
        case ActionId::import: {
            ImportMenuContext context{run.systemDir, run.config, run.defaults.bytes, run.maxExportsOnDisk};
            if (const std::optional<bool> changed = runMigrationItem(ui, context, label)) return *changed;
            return runImportItem(ui, context, label);
        }
        default: return notAvailable(ui, label);
    }
}

bool editBoard(UiContext& ui, SetupRun& run, BoardRole role, int index, uint16_t& board) {
    if (role == BoardRole::netmail)  // the board and its message base settings, in the area editor
        return editNetmailBoard(ui, run.config, index, [&run, index] {
            return boardsOfAreas(run.systemDir, run.maxExportsOnDisk) |
                   boardsTakenFor(run.config, BoardRole::netmail, index);
        });
    UsedBoards used = boardsOfAreas(run.systemDir, run.maxExportsOnDisk) | boardsTakenFor(run.config, role, index);
    std::optional<uint16_t> chosen = selectBoard(ui, used, board);
    if (!chosen || *chosen == board) return false;
    board = *chosen;
    return true;
}

void offerNewAreas(UiContext& ui, SetupRun& run) {
    if (countNewAreas(run.systemDir) == 0) return;
    ui.screen.putTextFill("Install new areas names found by Tolvo when it was tossing", ' ', kScreenWidth, 0, kHelpRow,
                          Paint{14, 0, 7});
    int answer = askYesNo(ui, "New areas found. Install in AreaManager ?", 'Y');
    // tolvo.bde stays until its areas are installed: only an explicit "N" gives them up.
    if (answer == 'Y') runAreaManager(ui, areaManagerSetup(run, NewAreaInstall::offer));
    if (answer == 'N') static_cast<void>(deleteFile(newAreasPath(run.systemDir)));  // else asked again next time
}

std::string withReason(std::string_view text, const std::string& path, int error) {
    return std::string(text) + " (" + path + ": " + std::strerror(error) + ")";
}

// The file about to be replaced stays as its .bak generation once the new one is in place. A
// failure to keep it is said and the save goes on (a file system without hard links must not stop
// the sysop).
void keptBackup(UiContext& ui, FileBackup& backup, const std::string& path) {
    if (!backup.keep()) messageBox(ui, withReason("No backup kept", path, backup.error()));
}

// Every failure is shown with its file and reason. Nothing else is written when tolvo.cfg was not.
bool saveAll(UiContext& ui, SetupRun& run) {
    {
        // tolvo.ar first (also when an earlier save left it unconverted): records larger than
        // tolvo.cfg asks for are still read, smaller ones not.
        const std::string areaFile = resolveExisting(run.systemDir, "tolvo.ar");
        FileBackup backup(areaFile);
        const auto before = fileIdentity(areaFile);
        if (int error = fitAreaFileToMaxExports(run.systemDir, run.config.maxExports); error != 0) {
            messageBox(ui, withReason("Can't convert tolvo.ar", areaFile, error));
            return false;
        }
        if (fileIdentity(areaFile) != before) keptBackup(ui, backup, areaFile);  // converted
        run.maxExportsOnDisk = run.config.maxExports;
    }
    AreaRecord& defaults = run.defaults.record();
    defaults.bbsAttr = withUsersChoice(defaults.bbsAttr, run.usersChoice);
    // tolvo.cfg and tolvo.ard as one change: a failure or a kill leaves both old or both new.
    if (std::string failed = saveConfigAndDefaults(run.systemDir, run.config, run.defaults, nowUnix());
        !failed.empty()) {
        messageBox(ui, failed);  // the file and the system's reason
        return false;
    }
    run.configOnDisk = fileIdentity(configFilePath(run.systemDir));
    bool ok = true;
    if (std::string oldDir = oldCopyDirectory(run.config, run.systemDir); !oldDir.empty()) {
        if (samePath(withoutTerminator(oldDir), withoutTerminator(run.systemDir))) {
            messageBox(ui, "AutoExport for Tolvo 1.02 format should be set to another directory");
        } else if (int error = saveOldLayoutCopy(oldDir, run.config); error != 0) {
            messageBox(ui, withReason("Can't write to " + joinPath(oldDir, "tolvo.cfg"), oldDir, error));
            ok = false;
        }
    }
    return ok;
}

enum class SaveOutcome { nothingToSave, saved, notSaved };

// At every end, saved or not. Each output that failed is shown; false then.
bool runAutoExport(UiContext& ui, const SetupRun& run) {
    const std::vector<std::string> problems = autoExport(run.config, run.systemDir);
    for (const std::string& problem : problems) messageBox(ui, printableText(problem));
    return problems.empty();
}

// The menus until the user leaves; a failed save goes back to them with every edit kept, so it
// can be tried again (after freeing space, say) or given up with "N".
SaveOutcome runMainMenu(UiContext& ui, SetupRun& run, SettingsTree& tree) {
    bool failedBefore = false;
    for (;;) {
        if (runMenu(ui, tree.menu(MenuId::main), 3, 6, nullptr, GlobalMode::off)) run.changed = true;
        if (!run.changed) return SaveOutcome::nothingToSave;
        int answer = askYesNo(ui, "Save changes ?", 'Y');
        if (answer == 'N') return failedBefore ? SaveOutcome::notSaved : SaveOutcome::nothingToSave;
        if (answer != 'Y') continue;
        // Every program, the text form included, needs it: a configuration without it is not saved.
        if (run.config.akaList[0].address.zone == 0) {
            messageBox(ui, "The main address is not defined: set it in Miscellaneous, Addresses 1");
            continue;
        }
        if (!mayOverwriteConfig(ui, run)) continue;
        showWorking(ui);
        if (saveAll(ui, run)) return SaveOutcome::saved;
        failedBefore = true;
    }
}

// False, said on the console, when tolvo.cfg cannot be read: starting from defaults would overwrite it.
bool loadConfig(SetupRun& run) {
    ConfigFileLoad loaded = loadConfigFile(run.systemDir, nowUnix());
    if (loaded.state == ConfigFileState::unreadable) {
        std::printf("Can't read %s: %s\n", configFilePath(run.systemDir).c_str(), std::strerror(loaded.error));
        return false;
    }
    run.config = loaded.load.record;
    run.changed = loaded.load.changed;
    run.maxExportsOnDisk = run.config.maxExports;
    run.configOnDisk = fileIdentity(configFilePath(run.systemDir));
    return true;
}

// The end of a run that showed the screen: the terminal back, the reason on it, then the frame's last steps.
int endOnConsole(Screen& screen, SetupRun& run, const char* text, int code) {
    screen.screenExit();
    if (text != nullptr) std::printf("%s\n", text);
    closeRun(run.lock, ActiveLine::none, {});
    return code;
}

}  // namespace

int runSetupProgram(int argc, char** argv) {
    const RunState state = startProgramRun(ProgramKind::setup);
    std::signal(SIGXFSZ, SIG_IGN);  // a file size limit makes the write fail and be reported, not end the program
    auto run = std::make_unique<SetupRun>();
    run->state = state;
    const SystemDirectory systemDir = findSystemDirectory(argc > 0 ? argv[0] : nullptr);
    if (refusesSystemDirectory(systemDir)) return kExitConfigError;
    run->systemDir = systemDir.path;

    const std::optional<FileIdentity> configFoundFirst = fileIdentity(configFilePath(run->systemDir));
    if (!loadConfig(*run)) return kExitFailure;

    installTerminalGuard();
    Screen screen;
    screen.screenInit(displayMode(run->config, argc, argv));
    UiSettings settings;
    settings.akas = std::span<const AkaEntry>(run->config.akaList, kAkaCount);
    settings.controlCodes = (run->config.genOptions & kGenControlCodes) != 0;
    settings.systemDirectory = run->systemDir;
    settings.packStringProblem = [akas = settings.akas](std::string_view rule) -> std::optional<std::string> {
        if (std::optional<std::string> problem = checkPackRule(rule, akas)) return *problem + ". Edit ?";
        return std::nullopt;
    };
    UiContext ui(screen, std::move(settings));
    drawOpeningScreen(ui);
    screen.colours().applySet(run->config.colorSet);

    // A change that moved the message base directory while we waited moved the lock: the one we got keeps out
    // no program working under the new one, so the configuration is read again and its lock taken before a
    // change left behind is settled.
    std::optional<FileIdentity> configLoaded = configFoundFirst;
    for (int round = 0;; ++round) {
        switch (takeSetupLock(ui, lockDirectory(*run), run->config.activeTimeOut, run->lock)) {
            case SetupLockOutcome::escaped: return endOnConsole(screen, *run, nullptr, kExitNormal);
            case SetupLockOutcome::timedOut: return endOnConsole(screen, *run, kLockTimeOutText, kExitNormal);
            case SetupLockOutcome::held:
            case SetupLockOutcome::noDirectory: break;
        }
        if (fileIdentity(configFilePath(run->systemDir)) == configLoaded) break;
        const std::string lockBefore = lockDirectory(*run);
        configLoaded = fileIdentity(configFilePath(run->systemDir));
        if (!loadConfig(*run)) return endOnConsole(screen, *run, nullptr, kExitFailure);
        if (lockDirectory(*run) == lockBefore) break;
        run->lock = {};
        if (round == 7) return endOnConsole(screen, *run, kLockTimeOutText, kExitNormal);
    }

    // Under the lock: a change of the configuration files that a stopped program left is settled (one that
    // cannot be completed ends the program, as its completion later would undo a save), and a tolvo.cfg
    // replaced by it is read again.
    if (const ConfigSetRecoveryResult recovery = recoverConfigSetChange(run->systemDir);
        recovery.status == ConfigSetRecovery::failed)
        return endOnConsole(screen, *run, recovery.message.c_str(), kExitFailure);
    if (fileIdentity(configFilePath(run->systemDir)) != configLoaded && !loadConfig(*run))
        return endOnConsole(screen, *run, nullptr, kExitFailure);

    if (setupConfigVersion(configBytes(run->config)) != ConfigVersionStatus::accepted) {
        constexpr char kRefused[] = "tolvo.cfg was not created by Tolconf version 0.90/0.92/0.94/0.96";
        messageBox(ui, kRefused);
        blankDesk(ui);
        return endOnConsole(screen, *run, kRefused, kExitNormal);  // the reason stays on the terminal
    }
    if (stampCurrentVersion(run->config)) run->changed = true;

    // Read under the lock, so that a tosser writing it is not taken for a broken file.
    run->defaults = loadAreaDefaults(run->systemDir, run->config.maxExports).defaults;
    run->usersChoice = usersChoiceOf(run->defaults.record().bbsAttr);

    offerNewAreas(ui, *run);

    SettingsTree tree(run->config, TreeHooks{[&ui, &run](ActionId action, std::string_view label) {
                                                 return runAction(ui, *run, action, label);
                                             },
                                             [&ui, &run](BoardRole role, int index, uint16_t& board) {
                                                 return editBoard(ui, *run, role, index, board);
                                             }});
    if (!tree.complete()) {
        messageBox(ui, "Not enough memory available");
        return endOnConsole(screen, *run, nullptr, kExitFailure);
    }

    const SaveOutcome outcome = runMainMenu(ui, *run, tree);
    showWorking(ui);
    const bool exported = runAutoExport(ui, *run);
    if (outcome == SaveOutcome::notSaved)
        return endOnConsole(screen, *run, "The configuration was not saved completely.", kExitFailure);
    if (!exported) return endOnConsole(screen, *run, "AutoExport could not write every area file.", kExitFailure);
    if (run->packWriteFailed) return endOnConsole(screen, *run, "tolvo.pck was not written.", kExitFailure);
    return endOnConsole(screen, *run, nullptr, kExitNormal);
}
