#pragma once
// Menus of the area and node editors: rows of the text form's tables bound to one record's
// bytes, with the windows of the kinds only these records have (groups, AKAs, their choices).
#include <cstddef>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_record.h"
#include "setup/settings/setting_rows.h"
#include "setup/ui/menu.h"
#include "setup/ui/ui_context.h"

// The row of a record table by its label; aborts when the table has none (an editor naming a field the tables lack).
ItemRow recordRow(std::string_view table, const std::vector<StoredField>& fields, std::string_view label,
                  int column = 0);

class RecordMenu {
public:
    RecordMenu(UiContext& ui, const ConfigRecord& cfg);
    RecordMenu(const RecordMenu&) = delete;
    RecordMenu& operator=(const RecordMenu&) = delete;

    // The item of row bound to the record at base (display-only rows too, so they show their value).
    MenuItem bind(const ItemRow& row, std::byte* base);
    std::span<const std::string> groupNames() const { return groupNames_; }

private:
    ChoiceList& choicesFor(const ItemRow& row);

    UiContext& ui_;
    std::vector<std::string> groupNames_;
    std::deque<ChoiceList> choices_;  // stable addresses: items point at them
};

// Every item display-only: the manager's screen shows the record without editing it.
void makeDisplayOnly(Menu& menu);
