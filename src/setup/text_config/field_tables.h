#pragma once
// The keys of the text configuration: every setting of tolvo.cfg by the name of its menu item,
// and the fields of an uplink, an area (also the area defaults and a netmail board) and a node.
#include <cstdint>
#include <string_view>
#include <vector>

#include "setup/text_config/stored_field.h"

struct SettingsTable {
    std::string_view name;
    std::vector<StoredField> fields;
};

// The tables of tolvo.cfg that map one to one onto menus, offsets within ConfigRecord.
const std::vector<SettingsTable>& configTables();
struct ConfigField {
    const SettingsTable& table;
    const StoredField& field;
};
// The row of tolvo.cfg's table `table` with `key`; aborts when there is none (a menu naming a
// setting the tables lack).
ConfigField configField(std::string_view table, std::string_view key);
// One entry of the uplink table, offsets within UplinkEntry.
const std::vector<StoredField>& uplinkFields();

enum class AreaLayout {
    area,          // a record of tolvo.ar
    areaDefaults,  // the record of tolvo.ard: "Board type" instead of "Board", no time stamps
    netmailBoard,  // the netmail board of one AKA in tolvo.cfg's netmail board table
};
// Offsets within AreaRecord, or (netmailBoard) within ConfigRecord for that AKA. The export
// list is not among them.
const std::vector<StoredField>& areaFields(AreaLayout layout, int aka = 0);
const std::vector<StoredField>& nodeFields();
// One entry of tolvo.pck, written as one text of the Pack Manager's "rules" list.
const std::vector<StoredField>& packRuleFields();
// The header times of a record file, offsets within RecordFileTimes.
const std::vector<StoredField>& recordFileFields();

struct RecordFileTimes {
    uint32_t created = 0;
    uint32_t updated = 0;
};

// Names of the group letters "A"-"Z" and of the AKAs ("main", "aka_1"-"aka_31").
std::string_view groupKey(int group);
std::string_view akaKey(int aka);
