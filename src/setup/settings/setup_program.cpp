#include "setup/settings/setup_program.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/run/exit_codes.h"
#include "common/run/version_text.h"
#include "common/text/field_text.h"
#include "common/text/text_compare.h"
#include "config/config_bytes.h"
#include "config/config_options.h"
#include "config/config_set_change.h"
#include "config/config_version.h"
#include "config/directory_setting.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/program_lock.h"
#include "platform/system_dir.h"
#include "setup/screen/terminal_guard.h"
#include "setup/settings/board_choice.h"
#include "setup/settings/later_editors.h"
#include "setup/settings/opening_screen.h"
#include "setup/settings/settings_tree.h"
#include "setup/settings/setup_files.h"
#include "setup/settings/setup_lock.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/field_checks.h"
#include "setup/ui/menu_loop.h"

namespace {

constexpr int kExitNormal = 0;
constexpr int kExitFailure = 1;  // a save failed, a menu could not be made, or tolvo.cfg could not be read

// Everything one run of the program holds.
struct SetupRun {
    std::string systemDir;
    alignas(8) ConfigRecord config{};
    bool changed = false;
    unsigned maxExportsOnDisk = 0;  // what tolvo.ar was written for
    AreaDefaults defaults;
    int usersChoice = 0;
    ProgramLock lock;
};

uint32_t nowUnix() { return static_cast<uint32_t>(timeNow()); }

ColourMode displayMode(const ConfigRecord& cfg, int argc, char** argv) {
    ColourMode mode = (cfg.genOptions & kGenMonochrome) != 0 ? ColourMode::monochrome : ColourMode::colour;
    if (argc > 1) {
        if (compareNoCase(argv[1], "/M") == 0) mode = ColourMode::monochrome;
        if (compareNoCase(argv[1], "/C") == 0) mode = ColourMode::colour;
    }
    return mode;
}

std::string messageBaseDirectory(const SetupRun& run) {
    std::string stored = directorySetting(fieldText(run.config.messageBasePath));
    return stored.empty() ? stored : resolvedPath(stored, run.systemDir);
}

bool runAction(UiContext& ui, ActionId action, std::string_view label) {
    switch (action) {
        case ActionId::none: return false;
        default: return notAvailable(ui, label);
    }
}

bool editBoard(UiContext& ui, SetupRun& run, BoardRole role, int index, uint16_t& board) {
    UsedBoards used = boardsOfAreas(run.systemDir, run.maxExportsOnDisk) | boardsTakenFor(run.config, role, index);
    std::optional<uint16_t> chosen = selectBoard(ui, used, board);
    if (!chosen || *chosen == board) return false;
    board = *chosen;
    return true;
}

void offerNewAreas(UiContext& ui, const SetupRun& run) {
    if (countNewAreas(run.systemDir) == 0) return;
    ui.screen.putTextFill("Install new areas names found by Tolvo when it was tossing", ' ', kScreenWidth, 0, kHelpRow,
                          Paint{14, 0, 7});
    int answer = askYesNo(ui, "New areas found. Install in AreaManager ?", 'Y');
    // tolvo.bde stays until its areas are installed: only an explicit "N" gives them up.
    if (answer == 'Y') notAvailable(ui, "Area manager");
    if (answer == 'N') deleteFile(newAreasPath(run.systemDir));
}

// True when the user asked to save.
bool runMainMenu(UiContext& ui, SetupRun& run, SettingsTree& tree) {
    for (;;) {
        if (runMenu(ui, tree.menu(MenuId::main), 3, 6, nullptr, GlobalMode::off)) run.changed = true;
        if (!run.changed) return false;
        int answer = askYesNo(ui, "Save changes ?", 'Y');
        if (answer == 'Y') return true;
        if (answer == 'N') return false;
    }
}

// Every failure is shown; the result says whether all went well.
bool saveAll(UiContext& ui, SetupRun& run) {
    bool ok = true;
    if (saveConfigFile(run.systemDir, run.config) != 0) {
        messageBox(ui, "Can't write to tolvo.cfg");
        ok = false;
    }
    if (std::string oldDir = oldCopyDirectory(run.config, run.systemDir); !oldDir.empty()) {
        if (samePath(withoutTerminator(oldDir), withoutTerminator(run.systemDir))) {
            messageBox(ui, "AutoExport for Tolvo 1.02 format should be set to another directory");
        } else if (saveOldLayoutCopy(oldDir, run.config) != 0) {
            messageBox(ui, "Can't write to " + joinPath(oldDir, "tolvo.cfg"));
            ok = false;
        }
    }
    if (saveAreaDefaults(run.systemDir, run.defaults, run.config.maxExports, nowUnix()) != 0) {
        messageBox(ui, "Can't write to tolvo.ard");
        ok = false;
    }
    return ok;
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
    return true;
}

int endOnConsole(Screen& screen, const char* text, int code) {
    screen.screenExit();
    if (text != nullptr) std::printf("%s\n", text);
    return code;
}

}  // namespace

int runSetupProgram(int argc, char** argv) {
    setProgramKind(ProgramKind::setup);
    std::signal(SIGXFSZ, SIG_IGN);  // a file size limit makes the write fail and be reported, not end the program
    auto run = std::make_unique<SetupRun>();
    const SystemDirectory systemDir = findSystemDirectory(argc > 0 ? argv[0] : nullptr);
    if (const std::string refusal = systemDirRefusal(systemDir); !refusal.empty()) {
        std::printf("%s\n", refusal.c_str());
        return kExitConfigError;
    }
    run->systemDir = systemDir.path;

    const std::optional<FileIdentity> configLoaded = fileIdentity(configFilePath(run->systemDir));
    if (!loadConfig(*run)) return kExitFailure;

    installTerminalGuard();
    Screen screen;
    screen.screenInit(displayMode(run->config, argc, argv));
    UiSettings settings;
    settings.akas = std::span<const AkaEntry>(run->config.akaList, kAkaCount);
    settings.controlCodes = (run->config.genOptions & kGenControlCodes) != 0;
    settings.systemDirectory = run->systemDir;
    UiContext ui(screen, std::move(settings));
    drawOpeningScreen(ui);
    screen.colours().applySet(run->config.colorSet);

    switch (takeSetupLock(ui, messageBaseDirectory(*run), run->config.activeTimeOut, run->lock)) {
        case SetupLockOutcome::escaped: return endOnConsole(screen, nullptr, kExitNormal);
        case SetupLockOutcome::timedOut: return endOnConsole(screen, kLockTimeOutText, kExitNormal);
        case SetupLockOutcome::held:
        case SetupLockOutcome::noDirectory: break;
    }

    // Under the lock: a change of the configuration files that a stopped program left is settled (one that
    // cannot be completed ends the program, as its completion later would undo a save), and a tolvo.cfg
    // replaced while we waited is read again.
    if (const ConfigSetRecoveryResult recovery = recoverConfigSetChange(run->systemDir);
        recovery.status == ConfigSetRecovery::failed)
        return endOnConsole(screen, recovery.message.c_str(), kExitFailure);
    if (fileIdentity(configFilePath(run->systemDir)) != configLoaded && !loadConfig(*run))
        return endOnConsole(screen, nullptr, kExitFailure);

    if (setupConfigVersion(configBytes(run->config)) != ConfigVersionStatus::accepted) {
        messageBox(ui, "tolvo.cfg was not created by Tolconf version 0.90/0.92/0.94/0.96");
        blankDesk(ui);
        return endOnConsole(screen, nullptr, kExitNormal);
    }
    if (stampCurrentVersion(run->config)) run->changed = true;

    // Read under the lock, so that a tosser writing it is not taken for a broken file.
    run->defaults = loadAreaDefaults(run->systemDir, run->config.maxExports).defaults;
    run->usersChoice = usersChoiceOf(run->defaults.record().bbsAttr);

    offerNewAreas(ui, *run);

    SettingsTree tree(run->config,
                      TreeHooks{[&ui](ActionId action, std::string_view label) { return runAction(ui, action, label); },
                                [&ui, &run](BoardRole role, int index, uint16_t& board) {
                                    return editBoard(ui, *run, role, index, board);
                                }});
    if (!tree.complete()) {
        messageBox(ui, "Not enough memory available");
        return endOnConsole(screen, nullptr, kExitFailure);
    }

    const bool save = runMainMenu(ui, *run, tree);
    showWorking(ui);
    AreaRecord& defaults = run->defaults.record();
    defaults.bbsAttr = withUsersChoice(defaults.bbsAttr, run->usersChoice);
    bool saved = true;
    if (save) saved = saveAll(ui, *run);
    autoExportAtEnd(ui, run->config);
    return endOnConsole(screen, saved ? nullptr : "The configuration was not saved completely.",
                        saved ? kExitNormal : kExitFailure);
}
