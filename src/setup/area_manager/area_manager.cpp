/*
 * Runs the interactive manager of the message areas. run() loads the list, may offer the waiting
 * new tags, and then handles one key at a time: a command changes the list or the current
 * position, a changed list is saved, and draw() shows the current record. Records are edited as
 * byte copies with an AreaEditor bound to them, and reach the list only after their name has been
 * checked. Positions are indexes into the whole sorted list, so inserting, renaming and deleting
 * set current_ anew. leave() writes the old-layout copy and settles the waiting tags last, once
 * the areas are saved.
 */
#include "setup/area_manager/area_manager.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "common/text/ascii_case.h"
#include "common/text/base_name.h"
#include "common/text/field_text.h"
#include "common/text/string_printf.h"
#include "config/records/bad_echo_list.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "setup/area_manager/area_editor.h"
#include "setup/area_manager/area_list.h"
#include "setup/area_manager/export_list_editor.h"
#include "setup/area_manager/jam_files.h"
#include "setup/area_manager/old_layout_copy.h"
#include "setup/screen/key_codes.h"
#include "setup/settings/setup_files.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/global_change.h"
#include "setup/ui/group_set.h"
#include "setup/ui/key_loop.h"
#include "setup/ui/list_browser.h"
#include "setup/ui/manager_keys.h"
#include "setup/ui/menu_loop.h"

namespace {

constexpr int kEditorX = 1, kEditorY = 2;
constexpr int kGroupRow = 21;
constexpr size_t kSearchLimit = 50;

uint32_t now() { return static_cast<uint32_t>(timeNow()); }

// The lowest set bit wins: mask 6, with bits 1 and 2, gives B. A mask with none of the 26 group
// bits gives A.
char groupLetter(uint32_t mask) {
    for (int g = 0; g < 26; ++g)
        if ((mask & (1u << g)) != 0) return static_cast<char>('A' + g);
    return 'A';
}

// The group filter limits what stepping and browsing reach, not what the list holds. ui and setup
// are kept by reference and must outlive the manager.
class AreaManager {
public:
    AreaManager(UiContext& ui, const AreaManagerSetup& setup)
        : ui_(ui), setup_(setup), list_(setup.systemDir, setup.maxExports) {}

    bool run();

private:
    // An area may belong to several groups and passes the filter of each. Filter 2 tests mask bit
    // 4, so an area with mask 5 is let through.
    bool inFilter(size_t n) const {
        return filter_ < 0 || (list_.area(n).groupMask & (1u << static_cast<unsigned>(filter_))) != 0;
    }
    std::optional<size_t> step(size_t from, int direction) const;
    std::optional<size_t> firstInFilter(bool last) const;
    void draw();
    void drawKeyLine();
    UsedBoards usedBoards(std::optional<size_t> except) const;
    uint16_t freeHudsonBoard() const;
    // The JAM base of a new area: the defaults' directory and a name made from the tag, unused by other areas.
    std::string newBaseName(std::string_view tag) const;
    AreaEditorHooks hooksFor(std::vector<uint8_t>& record, std::optional<size_t> index);

    void editCurrent();
    bool newArea(std::vector<uint8_t> record, bool fromCurrent);
    void deleteCurrent();
    void offerJamFiles(const AreaRecord& area);
    void globalChange();
    bool globalExports();
    void chooseFilter();
    void browse();
    void installNewAreas();
    // Writes a changed list now; false (and said) when that failed.
    bool saveNow();
    bool leave();

    UiContext& ui_;
    const AreaManagerSetup& setup_;
    AreaList list_;
    // The tags still waiting. installNewAreas() cuts them down in memory, and leave() brings the
    // file into line.
    BadEchoList pending_;
    // Guards the file of waiting tags: when it was not read, pending_ is empty, and leave() would
    // otherwise take that as nothing left and delete the file.
    bool pendingRead_ = false;
    // An index into the whole list, not into the filtered areas; it is 0 while the list is empty.
    size_t current_ = 0;
    int filter_ = -1;  // a group 0-25, -1 all groups
    // The upper-case text typed so far for the name search.
    std::string search_;
    // True while a window opened by draw() is on screen, so that it is closed once and before the
    // next one opens.
    bool windowOpen_ = false;
    // The bytes shown by the display editor. As a member they outlive the editor, which is local
    // to draw().
    std::vector<uint8_t> shownCopy_;
    // Set by the first successful save and never reset. It decides whether leave() makes the
    // old-layout copy, and it is the result of run().
    bool saved_ = false;
};

// The search begins beside from, which itself is never returned. Going down, 0 is tested before
// the subtraction, because an unsigned index would wrap around.
std::optional<size_t> AreaManager::step(size_t from, int direction) const {
    for (size_t n = from;;) {
        if (direction < 0 && n == 0) return std::nullopt;
        n = direction < 0 ? n - 1 : n + 1;
        if (n >= list_.size()) return std::nullopt;
        if (inFilter(n)) return n;
    }
}

std::optional<size_t> AreaManager::firstInFilter(bool last) const {
    for (size_t k = 0; k < list_.size(); ++k) {
        // k counts upwards in both directions, which avoids an unsigned loop below zero: with 5
        // areas and last set, k 0 to 4 visits 4 to 0.
        const size_t n = last ? list_.size() - 1 - k : k;
        if (inFilter(n)) return n;
    }
    return std::nullopt;
}

void AreaManager::drawKeyLine() {
    const bool empty = list_.size() == 0;
    // The last value of each row matches the guard run() applies to that command, so change both
    // together. Copy needs a current area and room for one more; Insert needs only the room.
    const ManagerKey keys[] = {{"F1", "Edit", 0, !empty},
                               {"F3", "Global", 9, !empty},
                               {"F4", "Groups", 20, !empty},
                               {"F5", "Browse", 31, !empty},
                               {"F6", "Copy", 42, !empty && !list_.full()},
                               {"Ins", "Insert", 51, !list_.full()},
                               {"Del", "Delete", 63, !empty}};
    drawManagerKeyLine(ui_, keys);
}

void AreaManager::draw() {
    if (windowOpen_) ui_.windows.closeWindow();
    windowOpen_ = false;
    const Paint line = ui_.paint(ColourEntry::label, ColourEntry::windowBackground, 7);
    if (list_.size() == 0) {
        windowOpen_ = openEmptyListWindow(ui_, " Area Manager ");
    } else {
        std::vector<uint8_t>& shown = shownCopy_;
        // Display mode works on a copy and gets no hooks, so drawing has no way into the list.
        shown.assign(list_.record(current_).begin(), list_.record(current_).end());
        AreaEditor editor(ui_, setup_.cfg, AreaEditorMode::display, shown, list_.maxExports(), {});
        // When the record does not fit, no window is left open, and the flag keeps the next draw()
        // from closing one that isn't there.
        windowOpen_ = editor.show(kEditorX, kEditorY);
    }
    std::string group = " All groups ";
    if (filter_ >= 0)
        group = stringPrintf(" Group %c ", 'A' + filter_) +
                std::string(fieldText(setup_.cfg.groupNames[static_cast<size_t>(filter_)])) + " ";
    ui_.screen.putTextFill(group, ' ', 60, 3, kGroupRow, line);
    drawManagerPosition(ui_, kGroupRow, current_, list_.size());
    drawKeyLine();
}

// except is the area being edited, whose own boards must not count as taken. Without it every area
// counts, as a new area needs.
UsedBoards AreaManager::usedBoards(std::optional<size_t> except) const {
    UsedBoards used;
    // Numbers outside 1 to kBoardCount are ignored, so an area with board 0 takes nothing.
    auto mark = [&](unsigned board) {
        if (board >= 1 && board <= kBoardCount) used.set(board);
    };
    const ConfigRecord& cfg = setup_.cfg;
    for (uint16_t board : {cfg.badBoard, cfg.dupBoard, cfg.recoveryBoard}) mark(board);
    for (uint16_t board : cfg.netmailBoard) mark(board);
    for (size_t n = 0; n < list_.size(); ++n) {
        // An empty optional equals no index, so nothing is skipped then.
        if (n == except) continue;
        mark(list_.area(n).board);
        mark(list_.area(n).boardCode);
    }
    return used;
}

std::string AreaManager::newBaseName(std::string_view tag) const {
    const AreaRecord& defaults = areaRecordIn(setup_.defaults);
    // Hands out the bases in use one by one. The empty result past the last area marks the end.
    return baseNameFromTag(defaults.jamBase.view(), tag, [this](size_t n) -> std::optional<std::string_view> {
        if (n >= list_.size()) return std::nullopt;
        return list_.area(n).jamBase.view();
    });
}

// The lowest free number: with 1, 2 and 4 taken it is 3. When all are taken the result is 0, which
// newArea() stores as it is.
uint16_t AreaManager::freeHudsonBoard() const {
    const UsedBoards used = usedBoards(std::nullopt);
    for (uint16_t board = 1; board <= kBoardCount; ++board)
        if (!used.test(board)) return board;
    return 0;
}

// The hooks hold record by reference, so the vector must outlive the editor and must not be
// resized meanwhile. index is empty for a record that is not in the list yet.
AreaEditorHooks AreaManager::hooksFor(std::vector<uint8_t>& record, std::optional<size_t> index) {
    AreaEditorHooks hooks;
    // Worked out when the hook is called, so it reflects the list at that moment.
    hooks.usedBoards = [this, index] { return usedBoards(index); };
    hooks.editExports = [this, &record] {
        const AreaRecord& area = areaRecordIn(record);
        return exportListEditor(ui_, exportEntriesIn(record, list_.maxExports()), list_.exportLimit(setup_.cfg),
                                area.originAka);
    };
    hooks.globalExports = [this] { return globalExports(); };
    return hooks;
}

// The JAM base files of an area that is deleted or gets another base: asked for, and only that base's.
void AreaManager::offerJamFiles(const AreaRecord& area) {
    const std::string base = jamBasePath(area.jamBase.view(), setup_.systemDir);
    // With no files on disk the user is not asked at all.
    if (existingJamFiles(base).empty()) return;
    if (askYesNo(ui_, "Delete JAM files of this area ?", 'Y') != 'Y') return;
    // Only the first file that failed is named, and the question about the directory is then left
    // out.
    if (std::vector<std::string> failed = deleteJamFiles(base); !failed.empty()) {
        messageBox(ui_, "Can't delete " + failed.front());
        return;
    }
    if (askYesNo(ui_, "Delete empty path ?", 'N') == 'Y') removeEmptyDirectories(base, setup_.systemDir);
}

void AreaManager::editCurrent() {
    // The editor changes this copy. Leaving without changes, or discarding them, keeps the record
    // in the list as it was.
    std::vector<uint8_t> record(list_.record(current_).begin(), list_.record(current_).end());
    AreaRecord& area = areaRecordIn(record);
    // The mark and the comment that goes with it are dropped in the copy only, so they stay in the
    // list unless the edit is stored.
    if ((area.options & kAreaAutoDisconnected) != 0) {
        area.comment.clear();
        area.options &= static_cast<uint16_t>(~kAreaAutoDisconnected);
    }
    const std::string oldBase(list_.area(current_).jamBase.view());
    AreaEditor editor(ui_, setup_.cfg, AreaEditorMode::edit, record, list_.maxExports(), hooksFor(record, current_));
    for (;;) {
        if (!editor.run(kEditorX, kEditorY)) return;
        const std::string name(area.areaName.view());
        // Finding the name at the current position is no clash, as the area may keep its own name.
        const auto owner = list_.find(name);
        const char* problem = nullptr;
        if (name.empty())
            problem = "Area name field is empty. Discard changes ?";
        else if (owner && *owner != current_)
            problem = "Area name is already in use. Discard changes ?";
        if (problem == nullptr) break;
        const int answer = askYesNo(ui_, problem, 'N');
        if (answer == 'Y') return;
    }
    const std::string newBase(area.jamBase.view());
    // Asked only when one base replaces another. An area that gains its first base, or gives its
    // base up, leaves the files alone.
    if (!oldBase.empty() && !newBase.empty() && oldBase != newBase) {
        AreaRecord old{};
        // The old record is still in the list here. It has to be read before replace() puts the
        // edited one in its place.
        std::memcpy(&old, list_.record(current_).data(), sizeof old);
        offerJamFiles(old);
    }
    // A new name can move the record, so the position follows it.
    current_ = list_.replace(current_, record);
}

// record is the function's own copy. False means that the list was full or the user discarded the
// record; nothing was added in either case.
bool AreaManager::newArea(std::vector<uint8_t> record, bool fromCurrent) {
    if (list_.full()) return false;
    AreaRecord& area = areaRecordIn(record);
    const AreaRecord& defaults = areaRecordIn(setup_.defaults);
    // With a filter on, the new area gets that group alone, whatever groups the defaults or the
    // copied area had, and so it stays visible: filter 2 gives mask 4.
    if (filter_ >= 0) area.groupMask = 1u << static_cast<unsigned>(filter_);
    if (area.groupMask == 0) area.groupMask = 1;
    area.options |= kAreaActive;
    area.boardCode = 0;
    // The defaults choose the kind of message base, not the record passed in. A copied area is
    // therefore given a base or board of its own, not that of its source.
    switch (defaults.board) {
        case kDefaultBoardJam:
            // Board 0 keeps a JAM area out of the boards that usedBoards() reports as taken.
            area.board = 0;
            // The base is named after the tag; a name typed in the editor comes after this, so with a known tag it
            // is made now, else when the editor is left on the bare directory.
            area.jamBase.set(area.areaName.view().empty() || fromCurrent ? std::string(defaults.jamBase.view())
                                                                         : newBaseName(area.areaName.view()));
            break;
        case kDefaultBoardHudson:
            area.board = freeHudsonBoard();
            area.jamBase.clear();
            break;
        default:
            area.board = 0;
            area.jamBase.clear();
            break;
    }
    AreaEditor editor(ui_, setup_.cfg, AreaEditorMode::edit, record, list_.maxExports(), hooksFor(record, {}));
    for (;;) {
        // The result is not used: a record that arrived with its name filled in is stored even
        // when nothing was typed.
        editor.run(kEditorX, kEditorY);
        const std::string name(area.areaName.view());
        // Equality with the defaults' directory means that no base has been chosen yet. A base
        // typed by the user differs from it and is kept.
        if (defaults.board == kDefaultBoardJam && !name.empty() && area.jamBase.view() == defaults.jamBase.view())
            area.jamBase.set(newBaseName(name));
        // Taken after the base may have been set above, so the checks see the final text. A
        // trailing slash means a directory without a file name.
        const std::string_view base = area.jamBase.view();
        const char* problem = nullptr;
        // The empty name first: a new JAM area's base is named after it.
        if (name.empty())
            problem = "Area name field is empty. Discard current record ?";
        else if (!base.empty() &&
                 (base.back() == '/' || base.back() == '\\' || base.find(' ') != std::string_view::npos))
            problem = "Invalid JAM base name. Discard current record ?";
        else if (list_.find(name))
            problem = "Area name is already in use. Discard current record ?";
        if (problem == nullptr) break;
        if (askYesNo(ui_, problem, 'N') == 'Y') return false;
    }
    // The position is that of the name in sorted order, not the end of the list. Room was checked
    // on entry.
    if (auto at = list_.insert(record)) current_ = *at;
    return true;
}

// Answering no to the file question keeps only the files; the area is removed all the same.
void AreaManager::deleteCurrent() {
    if (askYesNo(ui_, "Delete this entry ?", 'Y') != 'Y') return;
    AreaRecord area{};
    std::memcpy(&area, list_.record(current_).data(), sizeof area);
    if (!area.jamBase.view().empty()) offerJamFiles(area);
    list_.remove(current_);
    // Deleting index 4 of 5 moves to 3. Deleting the only area leaves 0, the position for an empty
    // list.
    if (current_ >= list_.size() && current_ > 0) --current_;
    // The record that moved up may belong to another group. The nearest match before it is tried
    // first, then the nearest after it.
    if (list_.size() != 0 && !inFilter(current_)) {
        if (auto n = step(current_, -1))
            current_ = *n;
        else if (auto m = step(current_, 1))
            current_ = *m;
    }
}

// The areas of a group set the user picks; none when cancelled.
std::optional<uint32_t> chooseGroups(UiContext& ui, std::span<const std::string> names) {
    // The signed 64-bit result leaves room for a full 32-bit mask as a positive number, so zero or
    // less can stand for no choice.
    int64_t set = selectGroupSet(ui, 0, names);
    if (set <= 0) return std::nullopt;
    return static_cast<uint32_t>(set);
}

std::vector<std::string> groupNamesOf(const ConfigRecord& cfg) {
    std::vector<std::string> names;
    for (const auto& name : cfg.groupNames) names.emplace_back(fieldText(name));
    return names;
}

// Fills a blank template in the editor and applies its marked rows to each area of the chosen
// groups. The editor must live until the loop ends, because its menu holds the marks.
void AreaManager::globalChange() {
    std::vector<uint8_t> templ = list_.blankRecord();
    AreaEditor editor(ui_, setup_.cfg, AreaEditorMode::global, templ, list_.maxExports(), hooksFor(templ, {}));
    editor.run(kEditorX, kEditorY);
    // The marks decide, not the result of run(). Without a marked row no groups are asked for and
    // no area is touched.
    if (std::none_of(editor.menu().items.begin(), editor.menu().items.end(),
                     [](const MenuItem& item) { return item.globalMark; }))
        return;
    const std::vector<std::string> names = groupNamesOf(setup_.cfg);
    const auto groups = chooseGroups(ui_, names);
    if (!groups) return;
    unsigned selected = 0, changed = 0;
    for (size_t n = 0; n < list_.size(); ++n) {
        // One shared group is enough: an area with mask 5 is selected by a set of 4.
        if ((list_.area(n).groupMask & *groups) == 0) continue;
        ++selected;
        std::span<uint8_t> record = list_.record(n);
        // The template was made with the list's record size, so first() spans the whole record.
        if (applyGlobalChange(ui_, editor.menu(), std::as_bytes(std::span<const uint8_t>(templ)),
                              std::as_writable_bytes(record.first(templ.size()))))
            ++changed;
    }
    if (changed != 0) list_.markChanged();
    // A changed name would break the order: names are not among the global fields, but the list stays sorted.
    messageBox(ui_, globalChangeSummary(changed, selected));
}

// Called from inside the global editor through its hook. It writes straight to the list, so its
// changes stay even when globalChange() then finds no marked row.
bool AreaManager::globalExports() {
    Menu menu = newMenu(" Export ");
    // The initial value means nothing by itself; picked tells whether the user chose an action.
    enum class Change { insert, remove, replace } chosen = Change::insert;
    bool picked = false;
    auto action = [&](const char* label, const char* help, Change change) {
        MenuItem item;
        item.type = static_cast<uint16_t>(ItemType::action);
        item.label = label;
        item.help = help;
        // change is captured by value because it is a parameter that is gone when the menu runs.
        // The other two live until runMenu() returns.
        item.value = std::function<bool()>([&picked, &chosen, change] {
            chosen = change;
            picked = true;
            return false;
        });
        addItem(menu, std::move(item));
    };
    action("Insert node", "Insert a node in connected systems list", Change::insert);
    action("Delete node", "Remove a node from connected systems list", Change::remove);
    action("Replace node", "Replace a node from connected systems list", Change::replace);
    runMenu(ui_, menu, 30, 10, nullptr, GlobalMode::off);
    if (!picked) return false;
    const char* title = chosen == Change::insert   ? " Insert Node "
                        : chosen == Change::remove ? " Delete Node "
                                                   : " Old Node ";
    std::optional<FtnAddress> node = askNodeNumber(ui_, title, 0);
    // Zone 0 counts as no address, here and for the new node. Nothing has been written up to the
    // choice of groups, so cancelling any question leaves the areas as they were.
    if (!node || node->zone == 0) return false;
    std::optional<FtnAddress> replacement;
    if (chosen == Change::replace) {
        replacement = askNodeNumber(ui_, " New Node ", 0);
        if (!replacement || replacement->zone == 0) return false;
    }
    const std::vector<std::string> names = groupNamesOf(setup_.cfg);
    const auto groups = chooseGroups(ui_, names);
    if (!groups) return false;
    unsigned selected = 0, changed = 0;
    const size_t limit = list_.exportLimit(setup_.cfg);
    for (size_t n = 0; n < list_.size(); ++n) {
        if ((list_.area(n).groupMask & *groups) == 0) continue;
        ++selected;
        std::span<ExportEntry> exports = list_.exports(n);
        bool did = false;
        switch (chosen) {
            // An area that has the node already, or has no room for it, counts as selected but not
            // as changed.
            case Change::insert: did = insertExport(exports, *node, limit) == ExportInsert::inserted; break;
            case Change::remove: did = removeExport(exports, *node); break;
            case Change::replace:
                // Only areas that have the old node get the new one. It is removed and inserted,
                // not overwritten, because the new address may sort elsewhere. If the new node is
                // already listed, just the old one goes, and that still counts as a change.
                if (removeExport(exports, *node)) {
                    insertExport(exports, *replacement, limit);
                    did = true;
                }
                break;
        }
        if (did) ++changed;
    }
    if (changed != 0) list_.markChanged();
    messageBox(ui_, globalChangeSummary(changed, selected));
    return false;  // the areas were written, not the template
}

void AreaManager::chooseFilter() {
    const std::vector<std::string> names = groupNamesOf(setup_.cfg);
    GroupPick pick = selectGroupLetter(ui_, filter_, names, GroupAll::offered);
    if (pick.outcome == GroupPick::Outcome::cancelled) return;
    if (pick.outcome == GroupPick::Outcome::all) {
        filter_ = -1;
        return;
    }
    // Set before the search, because firstInFilter() reads it.
    filter_ = pick.group;
    if (auto first = firstInFilter(false)) {
        // A current area that belongs to the new group stays current; otherwise the first area of
        // the group is shown.
        if (!inFilter(current_)) current_ = *first;
        return;
    }
    messageBox(ui_, stringPrintf("No areas found in group %c.", 'A' + pick.group));
    filter_ = -1;  // back to all groups
}

void AreaManager::browse() {
    // Maps each line of the window to its index in the list. Lines and order must be rebuilt
    // together, or a choice would land on another area.
    std::vector<size_t> order;
    for (size_t n = 0; n < list_.size(); ++n)
        if (inFilter(n)) order.push_back(n);
    bool byComment = false;
    auto lineOf = [&](size_t n) {
        const AreaRecord& area = list_.area(n);
        // An area without a comment is shown, and below also sorted, by its name.
        std::string_view shown = byComment && !area.comment.view().empty() ? area.comment.view() : area.areaName.view();
        return stringPrintf("%-50.50s %c", std::string(shown).c_str(), groupLetter(area.groupMask));
    };
    // Sorting by comment reorders only these indexes. Sorting the indexes themselves brings back
    // name order, since the list is kept in that order.
    auto fill = [&](std::vector<std::string>& lines) {
        if (byComment)
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                auto key = [&](size_t n) {
                    const AreaRecord& area = list_.area(n);
                    return area.comment.view().empty() ? area.areaName.view() : area.comment.view();
                };
                return key(a) < key(b);
            });
        else
            std::sort(order.begin(), order.end());
        lines.clear();
        for (size_t n : order) lines.push_back(lineOf(n));
    };
    BrowseList browseList;
    browseList.title = " Areas ";
    browseList.window = CellRect{8, 3, 63, 21};
    fill(browseList.lines);
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == current_) browseList.current = i;
    browseList.switchOrder = [&](std::vector<std::string>& lines, size_t at) {
        // The area must be read from the old order before fill() sorts again. Finding it
        // afterwards keeps the cursor on the same area.
        const size_t area = order[at];
        byComment = !byComment;
        fill(lines);
        return static_cast<size_t>(std::find(order.begin(), order.end(), area) - order.begin());
    };
    // The line number is translated through the order as it stands after the last switch. Without
    // a choice the current area stays.
    if (auto chosen = ::browseList(ui_, browseList)) current_ = order[*chosen];
}

// Each waiting tag, one at a time: added or skipped. Those not reached (the list is full, or Esc) stay in tolvo.bde.
void AreaManager::installNewAreas() {
    // Collects the entries that go on waiting. An entry that is skipped, added or found in the
    // list is simply not put here.
    std::vector<BadEchoEntry> left;
    bool stop = false;
    for (const BadEchoEntry& entry : pending_.entries) {
        const std::string tag(fieldText(entry.tag));
        if (stop || list_.full()) {
            left.push_back(entry);
            continue;
        }
        // This also passes over a tag that waits twice, once its first entry has been added.
        if (tag.empty() || list_.find(tag)) continue;  // installed already (a run stopped before tolvo.bde was cut)
        std::vector<uint8_t> record(setup_.defaults.begin(), setup_.defaults.end());
        // Brings the defaults to the record size of this list before fields or exports are
        // touched.
        record.resize(list_.recordSize(), 0);
        AreaRecord& area = areaRecordIn(record);
        area.areaName.set(tag);
        area.comment.set(tag);
        std::span<ExportEntry> exports = exportEntriesIn(record, list_.maxExports());
        // The exports of the defaults are not taken over. The new list holds just the node the tag
        // came from, or nothing when its zone is 0.
        std::fill(exports.begin(), exports.end(), ExportEntry{});
        if (entry.origin.zone != 0) exports[0].address = entry.origin;
        const uint16_t aka = entry.akaIndex;  // packed: copied before std::min takes it by reference
        // Indexes above 31 are limited, so 40 becomes 31.
        area.originAka = aka > 31 ? uint16_t{31} : aka;
        {
            // The block ends the display editor before record is moved into newArea(), because an
            // editor needs its record to stay in place.
            AreaEditor shown(ui_, setup_.cfg, AreaEditorMode::display, record, list_.maxExports(), {});
            const bool open = shown.show(kEditorX, kEditorY);
            const int answer = askYesNo(ui_, "Add this area?", 'Y');
            if (open) ui_.windows.closeWindow();
            // Esc keeps this entry and all later ones. Any other answer but Y drops the entry for
            // good.
            if (answer == 27) {
                stop = true;
                left.push_back(entry);
                continue;
            }
            if (answer != 'Y') continue;
        }
        // The result is not used: an area discarded in the editor counts as handled, like one that
        // was skipped.
        newArea(std::move(record), false);
    }
    pending_.entries = std::move(left);
}

// Saves a changed list (the old file stays whole when that fails, and the user is told), then settles tolvo.bde
// and the 1.02 copy. False when the user stays to try again.
bool AreaManager::saveNow() {
    // Nothing to write counts as success and leaves saved_ alone.
    if (!list_.changed()) return true;
    showWorking(ui_);
    if (std::string failed = list_.save(now()); !failed.empty()) {
        messageBox(ui_, failed);  // the change stays in the list, for the next save
        return false;
    }
    saved_ = true;
    return true;
}

bool AreaManager::leave() {
    // Leaving without saving returns before the steps below, so the old-layout copy is not made
    // and the waiting tags stay in their file.
    if (!saveNow()) return askYesNo(ui_, "tolvo.ar was not saved. Leave without saving ?", 'N') == 'Y';
    // Any successful save of this run counts, not only the one just above.
    if (saved_) {
        if (auto copy = writeOldLayoutCopy(setup_.cfg, setup_.systemDir, "tolvo.ar",
                                           [&] {
                                               std::vector<std::vector<uint8_t>> records;
                                               for (size_t n = 0; n < list_.size(); ++n)
                                                   records.emplace_back(list_.record(n).begin(), list_.record(n).end());
                                               return oldLayoutAreas(records, list_.maxExports(), now());
                                           }());
            !copy.message.empty())
            messageBox(ui_, copy.message);
    }
    // Only now, with the areas on disk: the tags handled leave tolvo.bde, those left stay in it.
    if (pendingRead_) {
        const std::string path = newAreasPath(setup_.systemDir);
        // When no tag is left the file is deleted, not written empty. A failure is reported but
        // does not keep the user here.
        const bool ok = pending_.entries.empty() ? deleteFileIfPresent(path).ok() : writeBadEchoList(path, pending_);
        if (!ok) messageBox(ui_, "Can't update " + path);
    }
    return true;
}

bool AreaManager::run() {
    const KeptManagerRows kept(ui_, kGroupRow);
    showWorking(ui_);
    // A missing file is no reason to stop: the manager starts with an empty list.
    if (list_.load() == AreaListLoad::refused) {
        messageBox(ui_, list_.error());
        return false;
    }
    // Done before the key loop, so the first picture already includes the added areas. They are
    // saved, like the repairs made by load(), when the first key is handled.
    if (setup_.install == NewAreaInstall::offer) {
        pending_ = readBadEchoList(newAreasPath(setup_.systemDir));
        pendingRead_ = true;
        installNewAreas();
    }
    bool done = false;
    runKeyLoop(
        ui_.screen, [this] { draw(); },
        [&](uint16_t code) {
            const bool empty = list_.size() == 0;
            // A key outside printable ASCII, except backspace, ends the search, so the next letter
            // typed starts a new one.
            if (code != key::backspace && (key::isExtended(code) || code < ' ' || code >= 0x7F)) search_.clear();
            switch (managerCommand(code)) {
                case ManagerCommand::leave:
                case ManagerCommand::leaveAndSave:
                    // Closed before the questions of leave(). The flag is cleared with it, so that
                    // draw() opens a fresh window if the user stays.
                    if (windowOpen_) ui_.windows.closeWindow();
                    windowOpen_ = false;
                    done = leave();
                    return done ? KeyAction::leave : KeyAction::stay;
                case ManagerCommand::previous:
                    // step() finds nothing at either end of the filtered areas, and the position
                    // then stays where it is.
                    if (auto n = empty ? std::nullopt : step(current_, -1)) current_ = *n;
                    break;
                case ManagerCommand::next:
                    if (auto n = empty ? std::nullopt : step(current_, 1)) current_ = *n;
                    break;
                case ManagerCommand::first:
                case ManagerCommand::last:
                    if (auto n = firstInFilter(managerCommand(code) == ManagerCommand::last)) current_ = *n;
                    break;
                case ManagerCommand::edit:
                    if (!empty) editCurrent();
                    break;
                case ManagerCommand::global:
                    if (!empty) globalChange();
                    break;
                case ManagerCommand::groups:
                    if (!empty) chooseFilter();
                    break;
                case ManagerCommand::browse:
                    if (!empty) browse();
                    break;
                case ManagerCommand::copy:
                    if (!empty && !list_.full())
                        newArea(std::vector<uint8_t>(list_.record(current_).begin(), list_.record(current_).end()),
                                true);
                    break;
                case ManagerCommand::insert:
                    if (!list_.full()) {
                        std::vector<uint8_t> record(setup_.defaults.begin(), setup_.defaults.end());
                        record.resize(list_.recordSize(), 0);
                        newArea(std::move(record), false);
                    }
                    break;
                case ManagerCommand::remove:
                    if (!empty) deleteCurrent();
                    break;
                case ManagerCommand::search:
                case ManagerCommand::areas: break;
                case ManagerCommand::none:
                    // The check for an empty list also protects the subtraction below, which would
                    // wrap around at size 0.
                    if (empty || key::isExtended(code) || code < ' ' || code >= 0x7F) break;
                    if (search_.size() < kSearchLimit) search_ += toUpperAscii(static_cast<char>(code));
                    // Moves to the first name not below the text: with AAA and NET, typing "n"
                    // searches for "N" and finds NET. Text after the last name gives size(), which
                    // is brought back to the last area.
                    current_ = std::min(list_.lowerBound(search_), list_.size() - 1);
            }
            // Each change is on disk before the next key: a stopped program loses none of them.
            saveNow();
            // Reached after a failed save as well. The list is then still marked as changed, so
            // the next key handled tries again.
            return KeyAction::stay;
        });
    return saved_;
}

}  // namespace

// True when the area file was written at least once, even if a later save failed.
bool runAreaManager(UiContext& ui, const AreaManagerSetup& setup) {
    AreaManager manager(ui, setup);
    return manager.run();
}
