// The archiver command lines: "Compression programs" and "Decompression programs", in the order
// of the settings' rows of the text form.
#include "setup/settings/setting_rows.h"
#include "setup/text_config/field_tables.h"

namespace {

MenuRows commandsMenu(MenuId id, std::string_view title, std::string_view table) {
    MenuRows menu{id, std::string(title), {}};
    for (const SettingsTable& t : configTables())
        if (t.name == table)
            for (const StoredField& f : t.fields) menu.items.push_back(settingItem(table, f.key));
    return menu;
}

}  // namespace

std::vector<MenuRows> archiverMenus() {
    return {commandsMenu(MenuId::compression, "Compression programs", "compression"),
            commandsMenu(MenuId::decompression, "Decompression programs", "decompression")};
}
