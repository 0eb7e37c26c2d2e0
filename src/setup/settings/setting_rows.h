#pragma once
// The settings menu tree as data: every menu is a list of item descriptions that name the
// field of ConfigRecord by its byte offset. The item of a stored setting is made from the
// setting's one row in the text form's tables, so the menus, --dump, --load and --check agree.
// The tree builder turns them into menus bound to one record; the tests walk the same lists.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_record.h"
#include "setup/ui/menu.h"

enum class MenuId {
    main,
    miscellaneousOptions,
    systemInfo,
    importExport,
    general,
    messageBase,
    netmailBoards,
    mail,
    mgrOptions,
    pingTrace,
    personalMail,
    users,
    addresses1,
    addresses2,
    groupNames,
    miscellaneousSystem,
    directories,
    logging,
    internet,
    compression,
    decompression,
    importConfig,
    autoExport,
    warning,
};
inline constexpr size_t kMenuCount = static_cast<size_t>(MenuId::warning) + 1;

// What an action item starts; the editors of later versions hook in here.
enum class ActionId {
    none,
    uplinkManager,
    packManager,
    nodeManager,
    areaManager,
    messageToAuthor,
    areaDefaults,
    listing,
    import,
};

// row: the options of the item's own row (the editors' lists, which the settings tree has none of).
enum class ChoiceId { compression, mailer, logStyle, bbsProgram, tearType, colorSet, row };
inline constexpr size_t kChoiceCount = static_cast<size_t>(ChoiceId::colorSet) + 1;

struct StoredField;

enum class BoardRole { system, netmail };

// Drawn with the "belongs to the item above" prefix: the last of a run gets the corner.
enum class Belongs { no, toAbove };

struct ItemRow {
    ItemType kind = ItemType::action;
    uint16_t flags = 0;  // item_flag bits
    std::string label;
    int column = 0;
    size_t offset = 0;  // of the field in ConfigRecord
    size_t size = 0;    // bytes of a text field
    int width = 0;      // characters, digits, or the bit of a yes/no item
    unsigned maximum = 0;
    unsigned minimum = 0;
    std::string help;
    MenuId subMenu = MenuId::main;
    ActionId action = ActionId::none;
    ChoiceId choice = ChoiceId::mailer;
    BoardRole boardRole = BoardRole::system;
    int index = 0;  // AKA of an address or netmail board item
    Belongs belongs = Belongs::no;
    // The row of the text form the item was made from, none for the others.
    std::string_view table;
    const StoredField* field = nullptr;
};

// Constructors for the table rows, one per kind of row.
ItemRow blankRow();
ItemRow infoLine(std::string_view text);
ItemRow subMenuItem(std::string_view label, int column, MenuId target, std::string_view help);
ItemRow actionItem(std::string_view label, int column, ActionId action, std::string_view help);
ItemRow boardItem(std::string_view label, int column, size_t offset, BoardRole role, int aka, std::string_view help);
// The row drawn as belonging to the row above it in the same column.
ItemRow under(ItemRow item);

// The item of a stored setting, made from its row in the text form's table `table` (label, help
// line, field, limits); the menu adds only where the item goes.
ItemRow settingItem(std::string_view table, std::string_view key, int column = 0);
// The item of any row, its offset within the record the row's table describes (the editors of
// areas, nodes and uplinks use the rows of field_tables.h the same way).
ItemRow rowItem(std::string_view table, const StoredField& field, int column = 0);
// settingItem of one table, for a menu of its settings.
inline auto settingItems(std::string_view table) {
    return [table](std::string_view key, int column = 0) { return settingItem(table, key, column); };
}
// The same item edited another way: a file name, typed in upper case, a board picked from a list.
ItemRow asPathName(ItemRow item);
ItemRow typedUpper(ItemRow item);
ItemRow asBoard(ItemRow item, BoardRole role, int index);

// Where a row's field lies in ConfigRecord.
#define SETTING_FIELD(name) offsetof(ConfigRecord, name)

struct MenuRows {
    MenuId id;
    std::string title;  // without the blanks around it
    std::vector<ItemRow> items;
};

// The whole tree, menu by menu, in MenuId order.
const std::vector<MenuRows>& settingsMenus();
const MenuRows& menuRows(MenuId id);

// The menus of each group, defined in their own files.
std::vector<MenuRows> topMenus();       // Main, Miscellaneous (options), System info, Import/export ...
std::vector<MenuRows> optionMenus();    // General, Message base, Mail, Mgr, Ping/trace, Personal mail
std::vector<MenuRows> listMenus();      // Addresses, Group names, Netmail boards, Users
std::vector<MenuRows> systemMenus();    // Miscellaneous (system), Directories, Logging, Internet
std::vector<MenuRows> archiverMenus();  // Compression and Decompression programs

// The options of a choice list, in menu order.
std::vector<ChoiceOption> choiceOptions(ChoiceId choice);

// The label an item shows, with its prefix when it belongs to the item above.
std::string shownLabel(const MenuRows& menu, size_t item);
