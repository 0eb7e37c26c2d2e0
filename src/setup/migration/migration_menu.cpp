/*
 * Runs the two import items of the setup menu. The source is read into a Migration and merged into
 * a temporary ConfigSet made of the configuration in memory and the area and node records on disk.
 * The records are written at once, while the merged configuration goes back into the menu's
 * context and is saved later with the other settings. That context is changed only after the
 * record files were replaced, so a failure before then leaves it as it was.
 */
#include "setup/migration/migration_menu.h"

#include "common/text/string_printf.h"
#include "config/config_set_change.h"
#include "config/records/node_record.h"
#include "platform/clock.h"
#include "platform/file_handle.h"
#include "setup/migration/migration_command.h"
#include "setup/migration/migration_sources.h"
#include "setup/text_config/config_set_files.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/field_checks.h"

namespace {

// tolvo.ar and tolvo.nod replaced as one change; empty when done, else what failed.
std::string writeRecordFiles(const std::string& systemDir, const ConfigSet& set) {
    // One time for both images, so the two files carry the same stamp.
    const uint32_t now = static_cast<uint32_t>(timeNow());
    const uint16_t areaSize = areaRecordSize(effectiveMaxExports(set.config));
    const std::vector<uint8_t> areas = recordFileImageBytes(RecordFileKind::areas, areaSize, set.areas, now);
    const std::vector<uint8_t> nodes = recordFileImageBytes(RecordFileKind::nodes, kNodeRecordSize, set.nodes, now);
    // Node records hold the packet and AreaMgr passwords, hence the stricter mode for tolvo.nod.
    const NewConfigFile files[] = {{"tolvo.ar", areas, kSharedFileMode}, {"tolvo.nod", nodes, kSecretFileMode}};
    return replaceConfigSet(systemDir, files, {});
}

}  // namespace

std::optional<bool> runMigrationItem(UiContext& ui, ImportMenuContext& context, std::string_view label) {
    // No value tells the caller to try other items; false means the item was handled here without
    // a change.
    if (label != "Import fidoconfig" && label != "Import crashmail prefs") return std::nullopt;
    const std::string name = askFileName(ui, " Source file ", FileNamePurpose::source);
    if (name.empty()) return false;
    const std::string path = resolvedPath(name, ui.settings.systemDirectory);
    showWorking(ui);
    Migration migration = label == "Import fidoconfig" ? readFidoconfig(path) : readCrashmailPrefs(path);
    if (!migration.failure.empty()) {
        messageBox(ui, migration.failure);
        return false;
    }
    ConfigSet set;
    set.config = context.config;
    // The area record size follows from maxExports. The user may have changed that setting in
    // memory while tolvo.ar still has the old size, so the stored value is used for reading,
    // merging and writing, and the user's value is put back afterwards.
    set.config.maxExports = static_cast<uint16_t>(storedMaxExports(context));  // the records as tolvo.ar holds them
    // Required by the reader but not looked at: a file that does not exist is no error and adds no
    // records to the merge.
    bool exists = false;
    for (const auto& [kind, image, size] :
         {std::tuple{RecordFileKind::areas, &set.areas, areaRecordSize(effectiveMaxExports(set.config))},
          std::tuple{RecordFileKind::nodes, &set.nodes, static_cast<uint16_t>(kNodeRecordSize)}})
        if (const std::string problem = readRecordFileImage(context.systemDir, kind, size, *image, exists);
            !problem.empty()) {
            messageBox(ui, problem);
            return false;
        }
    const MigrationCounts counts = applyMigration(set, migration);
    if (const std::string failure = writeRecordFiles(context.systemDir, set); !failure.empty()) {
        messageBox(ui, failure);
        return false;
    }
    set.config.maxExports = context.config.maxExports;  // the user's setting, saved with the rest
    context.config = set.config;
    const std::string report = writeMigrationReport(context.systemDir, migration, path, counts);
    messageBox(ui, stringPrintf("%zu areas, %zu nodes imported; %zu lines not taken: %s", counts.areas, counts.nodes,
                                migration.notTaken.size(), report.c_str()));
    return true;
}
