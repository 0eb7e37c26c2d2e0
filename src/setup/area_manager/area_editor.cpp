#include "setup/area_manager/area_editor.h"

#include <string_view>

#include "config/records/area_record.h"
#include "setup/settings/row_binding.h"
#include "setup/text_config/field_tables.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/item_text.h"
#include "setup/ui/menu_loop.h"

namespace {

constexpr std::string_view kAreaTable = "area";

struct Placed {
    std::string_view label;  // empty: a blank row
    int column;
};

// The rows in the order and columns of the editor's window.
constexpr Placed kLayout[] = {
    {"Area name", 0},
    {"Comment", 0},
    {"JAM MB name", 0},
    {"Board", 0},
    {"Local", 37},
    {"Active", 56},
    {"Write level", 0},
    {"AreaFix", 37},
    {"BBS info", 56},
    {"Group", 0},
    {"", 0},
    {"Use SeenBy", 0},
    {"Security", 18},
    {"# Messages", 37},
    {"Arrival date", 56},
    {"Tiny SeenBy", 0},
    {"Private", 18},
    {"# Days old", 37},
    {"Keep SysOp", 56},
    {"Tiny Path", 0},
    {"Allow rescan", 18},
    {"# Days rcvd", 37},
    {"Imp. SB/Pth", 0},
    {"", 0},
    {"Origin AKA", 0},
    {"Other AKAs", 0},
    {"Origin line", 0},
    {"Export", 0},
    {"LastScanned", 41},
    {"(exports)", 0},
    {"LastTossed", 41},
};

constexpr std::string_view kBbsRows[] = {"BBS Export",  "Status", "Board code", "Users", "QWK name",
                                         "Minimum age", "Read",   "Write",      "SysOp"};

}  // namespace

std::string exportListSummary(std::span<const ExportEntry> exports, size_t width) {
    std::string text;
    for (const ExportEntry& e : exports) {
        if (e.address.zone == 0) break;
        std::string one = formatAddress(e.address);
        if (text.size() + one.size() + 1 > width) break;
        if (!text.empty()) text += ' ';
        text += one;
    }
    return text;
}

AreaEditor::AreaEditor(UiContext& ui, const ConfigRecord& cfg, AreaEditorMode mode, std::span<uint8_t> record,
                       unsigned maxExports, AreaEditorHooks hooks)
    : ui_(ui),
      cfg_(cfg),
      mode_(mode),
      record_(record),
      maxExports_(maxExports),
      hooks_(std::move(hooks)),
      binder_(ui, cfg) {
    build();
}

MenuItem AreaEditor::boardItem(const ItemRow& row, bool code) {
    ItemRow asBoardRow = asBoard(row, BoardRole::system, 0);
    MenuItem item = itemOfRow(asBoardRow, row.label);
    auto* bytes = record_.data();
    item.value = Descriptor{[bytes, code] {
                                const AreaRecord& area = *reinterpret_cast<const AreaRecord*>(bytes);
                                return boardText(code ? area.boardCode : area.board);
                            },
                            [this, bytes, code] {
                                AreaRecord& area = *reinterpret_cast<AreaRecord*>(bytes);
                                if (code && area.board != 0) {
                                    messageBox(ui_, "Board codes can only be used for non-Hudson areas");
                                    return false;
                                }
                                if (code && area.jamBase.view().empty()) {
                                    messageBox(ui_, "Board codes cannot be used for pass-through areas");
                                    return false;
                                }
                                const uint16_t before = code ? area.boardCode : area.board;
                                std::optional<uint16_t> chosen =
                                    selectBoard(ui_, hooks_.usedBoards ? hooks_.usedBoards() : UsedBoards{}, before);
                                if (!chosen || *chosen == before) return false;
                                if (code) {
                                    area.boardCode = *chosen;
                                } else {
                                    area.board = *chosen;
                                    if (*chosen != 0) area.jamBase.clear();  // a Hudson area has no JAM base
                                }
                                return true;
                            },
                            {}};
    return item;
}

void AreaEditor::build() {
    const AreaLayout layout = mode_ == AreaEditorMode::defaults ? AreaLayout::areaDefaults : AreaLayout::area;
    const std::vector<StoredField>& fields = areaFields(layout);
    auto* base = reinterpret_cast<std::byte*>(record_.data());
    const char* title = mode_ == AreaEditorMode::defaults ? " AreaMgr defaults " : " Area Manager ";
    menu_ = newMenu(title);
    bbsInfo_ = newMenu(" BBS info ");
    for (std::string_view label : kBbsRows) {
        if (mode_ == AreaEditorMode::netmailBoard && label == "Board code") continue;  // the table has none
        ItemRow row = recordRow(kAreaTable, fields, label);
        MenuItem item = label == "Board code" ? boardItem(row, true) : binder_.bind(row, base);
        if (label == "Board code") item.help = "Board number used by the BBS for this area";
        addItem(bbsInfo_, std::move(item));
    }
    for (const Placed& p : kLayout) {
        if (p.label.empty()) {
            addItem(menu_, itemOfRow(blankRow(), {}));
            continue;
        }
        if (p.label == "BBS info") {
            MenuItem item = itemOfRow(
                subMenuItem("BBS info", p.column, MenuId::main, "BBS message board information, used by AutoExport"),
                "BBS info");
            item.value = &bbsInfo_;
            addItem(menu_, std::move(item));
            continue;
        }
        const bool netmail = mode_ == AreaEditorMode::netmailBoard;
        if (netmail && (p.label == "Export" || p.label == "(exports)" || p.label == "LastScanned" ||
                        p.label == "LastTossed" || p.label == "Origin AKA" || p.label == "Other AKAs" ||
                        p.label == "Origin line" || p.label == "Group" || p.label == "AreaFix" || p.label == "Local"))
            continue;  // an echo area's settings, which a netmail board has none of
        if (p.label == "Export") {
            MenuItem item = itemOfRow(
                actionItem("Export", 0, ActionId::none, "Nodes to which the echo area is exported"), "Export");
            if (mode_ == AreaEditorMode::global)
                item.value = std::function<bool()>([this] { return hooks_.globalExports && hooks_.globalExports(); });
            else
                item.value = std::function<bool()>([this] { return hooks_.editExports && hooks_.editExports(); });
            addItem(menu_, std::move(item));
            continue;
        }
        if (p.label == "(exports)") {
            ItemRow row = blankRow();
            row.kind = ItemType::exportList;
            row.width = 70;
            MenuItem item = itemOfRow(row, {});
            auto* bytes = record_.data();
            const unsigned count = maxExports_;
            item.value = Descriptor{[bytes, count, this] {
                                        return exportListSummary(
                                            exportEntriesIn(std::span<uint8_t>(bytes, record_.size()), count), 38);
                                    },
                                    {},
                                    {}};
            item.width = 38;
            addItem(menu_, std::move(item));
            continue;
        }
        std::string_view label = p.label;
        if (layout == AreaLayout::areaDefaults) {
            if (label == "Board") label = "Board type";
            if (label == "LastScanned" || label == "LastTossed") continue;
        }
        ItemRow row = recordRow(kAreaTable, fields, label, p.column);
        if (label == "Area name" || label == "JAM MB name") row = typedUpper(row);
        if (label == "JAM MB name" && layout == AreaLayout::area) {
            row.kind = ItemType::pathBaseName;
            row.flags |= item_flag::extensionAllowed;
        }
        if (label == "Comment") row.flags |= item_flag::controlCodes;
        const bool readOnly = (mode_ == AreaEditorMode::defaults && (label == "Area name" || label == "Comment")) ||
                              (mode_ == AreaEditorMode::global && label == "Board") ||
                              (netmail && (label == "Area name" || label == "JAM MB name"));
        if (label == "Board") {
            MenuItem item = boardItem(row, false);
            if (readOnly) item.type |= item_flag::displayOnly;
            addItem(menu_, std::move(item));
            continue;
        }
        MenuItem item = binder_.bind(row, base);
        if (readOnly) item.type |= item_flag::displayOnly;
        addItem(menu_, std::move(item));
    }
    if (mode_ == AreaEditorMode::display) {
        makeDisplayOnly(menu_);
        makeDisplayOnly(bbsInfo_);
    }
}

bool AreaEditor::show(int x, int y) { return showMenu(ui_, menu_, x, y); }

bool AreaEditor::run(int x, int y) {
    AreaRecord& area = areaRecordIn(record_);
    const bool changed =
        runMenu(ui_, menu_, x, y, nullptr, mode_ == AreaEditorMode::global ? GlobalMode::on : GlobalMode::off);
    if (!changed) return false;
    if (mode_ == AreaEditorMode::edit && !area.jamBase.view().empty()) area.board = 0;  // a JAM area has no board
    if (mode_ == AreaEditorMode::edit && area.jamBase.view().empty()) area.boardCode = 0;
    if (mode_ == AreaEditorMode::defaults && !area.jamBase.view().empty()) area.board = kDefaultBoardJam;
    return true;
}
