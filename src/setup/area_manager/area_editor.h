#pragma once
// The area editor menu: the rows of the area table bound to one record, laid out as the Area
// Manager shows them, in each of its modes.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "config/config_record.h"
#include "config/records/area_record.h"
#include "setup/settings/record_menu.h"
#include "setup/text_config/stored_field.h"
#include "setup/ui/board_select.h"
#include "setup/ui/menu.h"
#include "setup/ui/ui_context.h"

// netmailBoard: the record is a copy of one AKA's netmail board (netmail_board_editor.h).
enum class AreaEditorMode { display, edit, defaults, netmailBoard, global };

struct AreaEditorHooks {
    // The boards another area (or the system) takes; the record's own are not among them.
    std::function<UsedBoards()> usedBoards;
    // The export list editor on the record; returns whether it changed.
    std::function<bool()> editExports;
    // Global mode: the " Export " menu of node changes over a group set.
    std::function<bool()> globalExports;
};

class AreaEditor {
public:
    // record: the bytes of one area (or the template); it must stay where it is while the editor lives.
    AreaEditor(UiContext& ui, const ConfigRecord& cfg, AreaEditorMode mode, std::span<uint8_t> record,
               unsigned maxExports, AreaEditorHooks hooks);
    AreaEditor(const AreaEditor&) = delete;
    AreaEditor& operator=(const AreaEditor&) = delete;

    Menu& menu() { return menu_; }
    // Draws the record in its window, which stays open until close(); false when it does not fit.
    [[nodiscard]] bool show(int x, int y);
    // Edits the record; true when something changed.
    bool run(int x, int y);

private:
    void build();
    void buildBbsInfo(const std::vector<StoredField>& fields, std::byte* base);
    MenuItem boardItem(const ItemRow& row, bool code);

    UiContext& ui_;
    const ConfigRecord& cfg_;
    AreaEditorMode mode_;
    std::span<uint8_t> record_;
    unsigned maxExports_;
    AreaEditorHooks hooks_;
    RecordMenu binder_;
    Menu menu_;
    Menu bbsInfo_;
};

// The first addresses of an export list, as the editor shows them in its row.
std::string exportListSummary(std::span<const ExportEntry> exports, size_t width);
