/*
 * Builds and runs the menus that edit one area record in place, in bytes that belong to the
 * caller. The constructor calls build, which walks kLayout, looks up the stored field of each
 * ordinary row and binds it to its place in the record; Board, the export rows and the BBS info
 * submenu get items of their own. The mode decides which rows are left out or locked. After a
 * change, run brings the board, board code and JAM base into agreement, depending on the mode.
 */
#include "setup/area_manager/area_editor.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "config/records/area_record.h"
#include "setup/settings/row_binding.h"
#include "setup/text_config/field_tables.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/item_text.h"
#include "setup/ui/menu_loop.h"

namespace {

constexpr std::string_view kAreaTable = "area";

// The label is more than text: build compares it to pick out the special rows and passes it to
// recordRow to find the field, so a label changed here has to be changed there too.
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

// "BBS program" values.
constexpr uint16_t kRaOld = 0, kSuperBbs = 1, kQuickBbs = 2, kTag = 3, kRa200 = 4, kRa250 = 5, kProBoard = 6,
                   kEleBbs = 7;

// An empty label keeps the one from the area table.
struct BbsRow {
    std::string_view key;
    std::string_view label = {};  // another label than the table's
};

// The general items of "BBS info" for the BBS program, by the keys of the area table.
std::vector<BbsRow> bbsRows(uint16_t program) {
    // These four programs share one set of rows, and none of them gets qwk_name or minimum_age.
    const bool ra = program == kRaOld || program == kRa200 || program == kRa250 || program == kEleBbs;
    // The order here is the order down the first column. A program that matches no case below
    // still gets these four rows and minimum_age.
    std::vector<BbsRow> rows{
        {"bbs_export"}, {"status"}, {"board_code", program == kQuickBbs ? "Board cd" : ""}, {"users"}};
    if (program == kSuperBbs || program == kTag || program == kProBoard) rows.push_back({"qwk_name"});
    if (!ra) rows.push_back({"minimum_age"});
    if (ra) {
        for (std::string_view key : {"echoinfo", "combined", "attaches", "softcrs", "deletes", "group_ra",
                                     "alt_group_1", "alt_group_2", "alt_group_3", "all_groups", "type", "net_reply"})
            rows.push_back({key});
    }
    if (program == kSuperBbs) {
        for (std::string_view key :
             {"rep_stat", "combined", "deletes", "default_comb", "template", "8bit_to_7bit", "taglines", "mail_check"})
            rows.push_back({key});
    }
    if (program == kQuickBbs) {
        for (std::string_view key : {"template_level", "aliases", "combined", "deletes", "groups"})
            rows.push_back({key});
    }
    if (program == kProBoard) {
        // The same stored fields under shifted numbers: group_ra shows as "Group #1", so
        // alt_group_1 becomes "Group #2" and alt_group_3 "Group #4".
        rows.push_back({"group_ra", "Group #1"});
        rows.push_back({"alt_group_1", "Group #2"});
        rows.push_back({"alt_group_2", "Group #3"});
        rows.push_back({"alt_group_3", "Group #4"});
        rows.push_back({"all_groups"});
    }
    return rows;
}

// The group has to match as well as the key, so an equal key in another group is passed over. The
// result refers into fields, which has to stay alive while it is used.
const StoredField& fieldByKey(const std::vector<StoredField>& fields, std::string_view key) {
    for (const StoredField& f : fields)
        if (f.key == key && f.group == "bbs") return f;
    std::abort();  // a key the area table lacks
}

}  // namespace

// Joins the addresses with blanks up to the first entry with zone 0, which ends the list, or the
// first one that no longer fits. It stops there instead of trying shorter ones further on, so the
// text is always an unbroken start of the list.
std::string exportListSummary(std::span<const ExportEntry> exports, size_t width) {
    std::string text;
    for (const ExportEntry& e : exports) {
        if (e.address.zone == 0) break;
        std::string one = formatAddress(e.address);
        // The 1 is for the blank: at width 38, 30 characters and an address of 8 need 39, so that
        // address is left out. It is counted for the first address too, which may therefore have
        // at most 37.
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
    // Comes last because build reads the members set above. The items it makes hold this and
    // pointers into the record, so the editor must stay at its address and the record's bytes must
    // outlive it.
    build();
}

// Makes the item for the board, or with code set for the board code. Its first function reads the
// record whenever it is called, so the text follows changes made through other items; the second
// lets the user choose, and returns true only when the record was changed.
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
                                // A board code needs board 0 and a JAM base; both are tested
                                // before the selection opens, so a refusal leaves the record as it
                                // was.
                                if (code && area.board != 0) {
                                    messageBox(ui_, "Board codes can only be used for non-Hudson areas");
                                    return false;
                                }
                                if (code && area.jamBase.view().empty()) {
                                    messageBox(ui_, "Board codes cannot be used for pass-through areas");
                                    return false;
                                }
                                const uint16_t before = code ? area.boardCode : area.board;
                                // The hook is asked at each selection and not once in build, so
                                // the boards in use are current. Without a hook none count as
                                // used.
                                std::optional<uint16_t> chosen =
                                    selectBoard(ui_, hooks_.usedBoards ? hooks_.usedBoards() : UsedBoards{}, before);
                                // Choosing the present board again ends here like a cancelled
                                // selection, before jamBase could be cleared.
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
    // Only the defaults have a field layout of their own; the other modes read the record as an
    // ordinary area.
    const AreaLayout layout = mode_ == AreaEditorMode::defaults ? AreaLayout::areaDefaults : AreaLayout::area;
    const std::vector<StoredField>& fields = areaFields(layout);
    auto* base = reinterpret_cast<std::byte*>(record_.data());
    const char* title = mode_ == AreaEditorMode::defaults ? " AreaMgr defaults " : " Area Manager ";
    menu_ = newMenu(title);
    buildBbsInfo(fields, base);
    for (const Placed& p : kLayout) {
        if (p.label.empty()) {
            addItem(menu_, itemOfRow(blankRow(), {}));
            continue;
        }
        if (p.label == "BBS info") {
            MenuItem item = itemOfRow(
                subMenuItem("BBS info", p.column, MenuId::main, "BBS message board information, used by AutoExport"),
                "BBS info");
            // Points at the member itself, so the submenu is not a copy and later changes to
            // bbsInfo_, such as makeDisplayOnly below, apply to it.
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
            // In global mode the export item calls a different hook. With an empty hook either
            // item does nothing and returns false.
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
            // The entries are read from the record at each call, so nodes changed there after
            // build show up here.
            item.value = Descriptor{[bytes, count, this] {
                                        return exportListSummary(
                                            exportEntriesIn(std::span<uint8_t>(bytes, record_.size()), count), 38);
                                    },
                                    {},
                                    {}};
            // The same 38 that limits exportListSummary; change both together.
            item.width = 38;
            addItem(menu_, std::move(item));
            continue;
        }
        std::string_view label = p.label;
        if (layout == AreaLayout::areaDefaults) {
            // The new label also steers the tests below: "Board type" no longer matches "Board",
            // so in the defaults this row is bound as an ordinary field and does not open the
            // board selection of boardItem.
            if (label == "Board") label = "Board type";
            if (label == "LastScanned" || label == "LastTossed") continue;
        }
        ItemRow row = recordRow(kAreaTable, fields, label, p.column);
        if (label == "Area name" || label == "JAM MB name") row = typedUpper(row);
        // Only the area layout gets this kind; in the defaults the field keeps the one recordRow
        // gave it.
        if (label == "JAM MB name" && layout == AreaLayout::area) {
            row.kind = ItemType::pathBaseName;
            row.flags |= item_flag::extensionAllowed;
        }
        if (label == "Comment") row.flags |= item_flag::controlCodes;
        // Locked rows stay visible and are only marked displayOnly, unlike the rows skipped above,
        // which do not appear at all.
        const bool readOnly = (mode_ == AreaEditorMode::defaults && (label == "Area name" || label == "Comment")) ||
                              // one name or board for many areas: never what a global change may copy
                              (mode_ == AreaEditorMode::global && (label == "Board" || label == "Area name")) ||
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
    // Has to follow the loop, since items added afterwards would stay editable. The submenu is
    // locked by a call of its own.
    if (mode_ == AreaEditorMode::display) {
        makeDisplayOnly(menu_);
        makeDisplayOnly(bbsInfo_);
    }
}

// The general items in the first column, the security levels and their flags in the second.
void AreaEditor::buildBbsInfo(const std::vector<StoredField>& fields, std::byte* base) {
    bbsInfo_ = newMenu(" BBS info ");
    // Gathered apart because the menu takes its items row by row, left and right in turn, while
    // the two columns are worked out one after the other.
    std::vector<MenuItem> left, right;
    for (const BbsRow& r : bbsRows(cfg_.bbsProgram)) {
        // Skipped before the lookup, as fieldByKey would abort on the absent key.
        if (mode_ == AreaEditorMode::netmailBoard && r.key == "board_code") continue;  // the table has none
        ItemRow row = rowItem(kAreaTable, fieldByKey(fields, r.key));
        if (!r.label.empty()) row.label = std::string(r.label);
        MenuItem item = r.key == "board_code" ? boardItem(row, true) : binder_.bind(row, base);
        if (r.key == "board_code") item.help = "Board number used by the BBS for this area";
        left.push_back(std::move(item));
    }
    struct Level {
        std::string_view key, flags;
    };
    // Each level brings its own row and four flag rows: three levels make 3 * (1 + 4) = 15 rows on
    // the right, two levels make 10.
    std::vector<Level> levels{{"read_level", "read_flags"}, {"write_level", "write_flags"}};
    if (cfg_.bbsProgram != kTag) levels.push_back({"sysop_level", "sysop_flags"});
    for (const Level& level : levels) {
        right.push_back(binder_.bind(rowItem(kAreaTable, fieldByKey(fields, level.key), 30), base));
        // The four flag bytes and the four not-flag bytes after them.
        auto* flags = reinterpret_cast<uint8_t*>(base + fieldByKey(fields, level.flags).offset);
        for (size_t set = 0; set < 4; ++set) {
            MenuItem item;
            item.type = static_cast<uint16_t>(ItemType::flags);
            item.label = std::string(1, static_cast<char>('A' + set)) + " flag";
            item.column = 30;
            item.help = "Flags 1-8 of set " + std::string(1, static_cast<char>('A' + set)) + ": switched with 1-8";
            // The four items share the same eight bytes and differ only in set, 0 to 3 for the
            // letters A to D. The field found for level.flags therefore has to have eight bytes
            // from its offset on.
            item.value = FlagField{std::span<uint8_t, 8>(flags, 8), set};
            right.push_back(std::move(item));
        }
    }
    // Runs to the longer column. With kTag in edit mode the left has 6 items and the right 10, so
    // rows 7 to 10 get a blank on the left.
    for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        if (i < left.size()) {
            addItem(bbsInfo_, std::move(left[i]));
        } else {
            // Holds the first column's place, so that each item on the right still follows one on
            // the left. It is displayOnly because there is nothing to choose in it.
            MenuItem blank;
            blank.type = static_cast<uint16_t>(static_cast<uint16_t>(ItemType::action) | item_flag::displayOnly);
            addItem(bbsInfo_, std::move(blank));
        }
        if (i < right.size()) addItem(bbsInfo_, std::move(right[i]));
    }
}

bool AreaEditor::show(int x, int y) { return showMenu(ui_, menu_, x, y); }

bool AreaEditor::run(int x, int y) {
    AreaRecord& area = areaRecordIn(record_);
    const bool changed =
        runMenu(ui_, menu_, x, y, nullptr, mode_ == AreaEditorMode::global ? GlobalMode::on : GlobalMode::off);
    // Without a change the record is left as it is, even if its board and JAM base disagree.
    if (!changed) return false;
    // The JAM base wins: with board 12 stored and a base name typed later, the board becomes 0.
    // The other way round, choosing board 12 has already cleared the base in boardItem, so the
    // board stays.
    if (mode_ == AreaEditorMode::edit && !area.jamBase.view().empty()) area.board = 0;  // a JAM area has no board
    // Repeats the condition boardItem sets for a code, because the base can be emptied after the
    // code was chosen.
    if (mode_ == AreaEditorMode::edit && area.jamBase.view().empty()) area.boardCode = 0;
    // In the defaults a JAM base is expressed by this special board value and not by 0. The global
    // and netmail modes get none of these three adjustments.
    if (mode_ == AreaEditorMode::defaults && !area.jamBase.view().empty()) area.board = kDefaultBoardJam;
    return true;
}
