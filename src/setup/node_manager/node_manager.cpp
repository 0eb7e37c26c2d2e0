/*
 * The full-screen Node Manager: a key loop over a NodeList, with one node shown at a time. Keys
 * become commands that move current_ or call a method, and draw() then shows the result. Node
 * edits stay in memory, marked by changed_, until leave() writes tolvo.nod. Changes to the export
 * lists of areas are different: deleteCurrent() and areasOfNode() write them at once, so leaving
 * without saving does not take them back.
 */
#include "setup/node_manager/node_manager.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "common/text/string_printf.h"
#include "platform/clock.h"
#include "setup/area_manager/area_list.h"
#include "setup/area_manager/old_layout_copy.h"
#include "setup/node_manager/node_list.h"
#include "setup/screen/key_codes.h"
#include "setup/settings/record_menu.h"
#include "setup/text_config/field_tables.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/global_change.h"
#include "setup/ui/key_loop.h"
#include "setup/ui/list_browser.h"
#include "setup/ui/manager_keys.h"
#include "setup/ui/menu_loop.h"
#include "setup/ui/node_number.h"

namespace {

constexpr std::string_view kNodeTable = "node";
constexpr int kEditorX = 0, kEditorY = 2;
constexpr int kCountRow = 21;

uint32_t now() { return static_cast<uint32_t>(timeNow()); }

struct Placed {
    std::string_view label;  // empty: a blank row
    int column;              // where the labels start; the values line up after the widest of a column
};

// The labels are also keys: recordRow looks the field up by them, and the NodeEditor constructor
// compares them for its special rows. A label changed here must be changed in those places too.
constexpr Placed kLayout[] = {
    {"SysOp Name", 0},
    {"System", 0},
    {"Ref", 42},
    {"", 0},
    {"LastRcvd", 42},
    {"Via system", 0},
    {"LastSent", 42},
    {"Use AKA", 0},
    {"New bundle", 42},
    {"Groups", 0},
    {"Last BCL", 42},
    {"Write level", 0},
    {"Capability", 22},
    {"Compression", 0},
    {"Netmail/flo status", 22},
    {"File box", 0},
    {"E-mail", 0},
    {"Active", 0},
    {"Forw.requests", 22},
    {"Rem.maint", 52},
    {"Sysop Mail", 0},
    {"Allow rescan", 22},
    {"Tiny SEEN-BYs", 52},
    {"Notify", 0},
    {"Route point", 22},
    {"Reformat date", 52},
    {"Pack netm.", 0},
    {"Auto BCL days", 52},
    {"AreaMgr pwd", 0},
    {"AutoPassive days", 52},
    {"Packet pwd", 0},
    {"-> Ignore", 25},
    {"AutoPassive size", 52},
};

// display shows the record without input, edit changes it, and global fills in a template whose
// values are then applied to many nodes.
enum class NodeEditorMode { display, edit, global };

// The node editor menu bound to one record.
class NodeEditor {
public:
    // The menu items are bound to the bytes of the record, so the buffer must outlive the editor
    // and must not be reallocated meanwhile. What the user types lands directly in it, which is
    // why callers pass a copy rather than the list's own record.
    NodeEditor(UiContext& ui, const ConfigRecord& cfg, NodeEditorMode mode, std::span<uint8_t> record)
        : ui_(ui), mode_(mode), binder_(ui, cfg) {
        menu_ = newMenu(" Node Manager ");
        auto* base = reinterpret_cast<std::byte*>(record.data());
        for (const Placed& p : kLayout) {
            if (p.label.empty()) {
                MenuItem blank;
                blank.type = static_cast<uint16_t>(static_cast<uint16_t>(ItemType::action) | item_flag::displayOnly);
                addItem(menu_, std::move(blank));
                continue;
            }
            ItemRow row = recordRow(kNodeTable, nodeFields(), p.label, p.column);
            if (p.label == "Packet pwd") row = typedUpper(row);
            if (p.label == "Sysop Mail") row = under(row);
            if (p.label == "E-mail") row.kind = ItemType::email;
            MenuItem item = binder_.bind(row, base);
            // Replaced only after the row was found and bound by its plain label.
            if (p.label == "Sysop Mail") item.label = "\xC8\xCD> Sysop Mail";
            addItem(menu_, std::move(item));
        }
        if (mode_ == NodeEditorMode::display) makeDisplayOnly(menu_);
    }
    Menu& menu() { return menu_; }
    bool show() { return showMenu(ui_, menu_, kEditorX, kEditorY); }
    bool run() {
        return runMenu(ui_, menu_, kEditorX, kEditorY, nullptr,
                       mode_ == NodeEditorMode::global ? GlobalMode::on : GlobalMode::off);
    }

private:
    UiContext& ui_;
    NodeEditorMode mode_;
    RecordMenu binder_;
    Menu menu_;
};

bool matchesMask(const FtnAddress& a, std::string_view mask) {
    // zone:net/node.point with '?' for one digit and '*' for the rest
    std::string text = stringPrintf("%u:%u/%u.%u", a.zone, a.net, a.node, a.point);
    std::string full(mask);
    // The address text ends in its point, so a mask without point or star means point 0. 2:280/46?
    // becomes 2:280/46?.0 and matches 2:280/464.0. It does not match 2:280/46.0: there the ? takes
    // the dot, and the mask's own dot then meets the 0.
    if (full.find('.') == std::string::npos && full.find('*') == std::string::npos) full += ".0";
    size_t i = 0;
    for (size_t m = 0; m < full.size(); ++m) {
        if (full[m] == '*') return true;
        if (i >= text.size()) return false;
        if (full[m] != '?' && full[m] != text[i]) return false;
        ++i;
    }
    // Text left over after the mask is no match: 2:280/4.1 does not select 2:280/4.12.
    return i == text.size();
}

class NodeManager {
public:
    NodeManager(UiContext& ui, const NodeManagerSetup& setup) : ui_(ui), setup_(setup), list_(setup.systemDir) {}
    bool run();

private:
    void draw();
    void editCurrent();
    void newNode(std::vector<uint8_t> record);
    void deleteCurrent();
    void search();
    void globalChange();
    void browse();
    void areasOfNode();
    bool leave(bool ask);

    UiContext& ui_;
    const NodeManagerSetup& setup_;
    NodeList list_;
    // Index of the node shown; 0 when the list is empty, so list_ may be accessed with it only
    // after a test for an empty list.
    size_t current_ = 0;
    // The list in memory differs from tolvo.nod; leave() asks and saves only then.
    bool changed_ = false;
    // Set once tolvo.nod was written; the result of run().
    bool saved_ = false;
    bool windowOpen_ = false;
    std::vector<uint8_t> shown_;
};

void NodeManager::draw() {
    // The window of the previous round is closed first, since the list may have become empty or
    // another node current.
    if (windowOpen_) ui_.windows.closeWindow();
    windowOpen_ = false;
    const Paint line = ui_.paint(ColourEntry::label, ColourEntry::windowBackground, 7);
    if (list_.size() == 0) {
        windowOpen_ = openEmptyListWindow(ui_, " Node Manager ");
    } else {
        // The editor wants writable bytes, and record() gives read-only ones, so a copy is shown.
        shown_.assign(list_.record(current_).begin(), list_.record(current_).end());
        NodeEditor editor(ui_, setup_.cfg, NodeEditorMode::display, shown_);
        windowOpen_ = editor.show();
    }
    ui_.screen.putTextFill("", ' ', kScreenWidth, 0, kCountRow, line);
    drawManagerPosition(ui_, kCountRow, current_, list_.size());
    const bool empty = list_.size() == 0;
    // A key is offered under the same conditions that run() tests before acting on it; Copy and
    // Insert also need room in the list.
    const ManagerKey keys[] = {{"F1", "Edit", 0, !empty},
                               {"F2", "Search", 8, !empty},
                               {"F3", "Global", 18, !empty},
                               {"F5", "Browse", 28, !empty},
                               {"F6", "Copy", 38, !empty && !list_.full()},
                               {"F8", "Areas", 46, !empty},
                               {"Ins", "Insert", 55, !list_.full()},
                               {"Del", "Delete", 66, !empty}};
    drawManagerKeyLine(ui_, keys);
}

void NodeManager::editCurrent() {
    // Edited as a copy: returning early drops the changes, and the list keeps its record.
    std::vector<uint8_t> record(list_.record(current_).begin(), list_.record(current_).end());
    NodeEditor editor(ui_, setup_.cfg, NodeEditorMode::edit, record);
    for (;;) {
        if (!editor.run()) return;
        // Read again after each round, as the user may have corrected the address. The node itself
        // is left out of the duplicate test, so keeping the old address is accepted.
        const FtnAddress address = nodeRecordIn(record).node;
        const char* problem = nullptr;
        if (address.zone == 0)
            problem = "Node number is not defined. Discard changes ?";
        else if (list_.taken(address, current_))
            problem = "Node is already in list. Discard changes ?";
        if (problem == nullptr) break;
        // Any answer but Y opens the editor again with everything typed so far.
        if (askYesNo(ui_, problem, 'N') == 'Y') return;
    }
    // A changed address can move the record, so current_ follows it to its new position.
    current_ = list_.replace(current_, record);
    changed_ = true;
}

// Serves both Insert and Copy; the caller supplies the starting record.
void NodeManager::newNode(std::vector<uint8_t> record) {
    if (list_.full()) return;
    NodeEditor editor(ui_, setup_.cfg, NodeEditorMode::edit, record);
    for (;;) {
        // The result is not used, the address alone decides. A record from newNodeRecord starts
        // with zone 0 and a copy starts with the address of its source, so leaving either one
        // untouched leads to a question below.
        editor.run();
        const FtnAddress address = nodeRecordIn(record).node;
        const char* problem = nullptr;
        if (address.zone == 0)
            problem = "Node number is not defined. Discard current record ?";
        else if (list_.taken(address, std::nullopt))
            problem = "Node is already in list. Discard current record ?";
        if (problem == nullptr) break;
        if (askYesNo(ui_, problem, 'N') == 'Y') return;
    }
    if (auto at = list_.insert(record)) {
        current_ = *at;
        changed_ = true;
    }
}

void NodeManager::deleteCurrent() {
    if (askYesNo(ui_, "Delete this entry (also in export lists in the AreaMgr) ?", 'Y') != 'Y') return;
    // Copied out of the list, because the address is needed for the area lists before the record
    // is removed.
    const FtnAddress node = list_.node(current_).node;
    // tolvo.ar at once, whatever becomes of the node list.
    AreaList areas(setup_.systemDir, setup_.maxExports);
    if (areas.load() == AreaListLoad::refused) {
        messageBox(ui_, areas.error());
        return;
    }
    // The second test saves the areas also when no export entry was removed but the area list
    // reports a change of its own.
    if (areas.removeNodeEverywhere(node) != 0 || areas.changed()) {
        showWorking(ui_);
        if (std::string failed = areas.save(now()); !failed.empty()) {
            messageBox(ui_, failed);  // the node stays: its export entries are still there
            return;
        }
    }
    list_.remove(current_);
    // After the last node is deleted the one before it becomes current: with 5 nodes and current_
    // 4, 4 remain and current_ becomes 3. When the only node goes, current_ stays 0.
    if (current_ >= list_.size() && current_ > 0) --current_;
    changed_ = true;
}

void NodeManager::search() {
    std::optional<FtnAddress> wanted = askNodeNumber(ui_, " Search node ", 0);
    // Zone 0 is no valid address and is treated like a cancelled question.
    if (!wanted || wanted->zone == 0) return;
    if (auto at = list_.find(*wanted))
        current_ = *at;
    else
        messageBox(ui_, "Node was not found");
}

void NodeManager::globalChange() {
    showHelpLine(ui_, "Allowed wildcards are * (at the end only) and ?");
    std::string mask = askText(ui_, " Node number mask ", "");
    if (mask.empty()) return;
    int level = 0;
    // Anything but 0 means the mask is malformed. Checked before the template is opened, so the
    // user does not fill it in for nothing.
    if (checkNodeMask(mask, level, Wildcards::allowed, HashDigits::refused) != 0) {
        messageBox(ui_, "Illegal node number mask");
        return;
    }
    // Starts as all zeros. The editor writes into this buffer, and applyGlobalChange reads it
    // together with the menu, so both must live until the loop below is done.
    std::vector<uint8_t> templ(kNodeRecordSize, 0);
    NodeEditor editor(ui_, setup_.cfg, NodeEditorMode::global, templ);
    editor.run();
    unsigned selected = 0, changed = 0;
    for (size_t n = 0; n < list_.size(); ++n) {
        if (!matchesMask(list_.node(n).node, mask)) continue;
        // Counts the matching nodes, while changed counts those the template really altered; the
        // summary shows both.
        ++selected;
        if (applyGlobalChange(ui_, editor.menu(), std::as_bytes(std::span<const uint8_t>(templ)),
                              std::as_writable_bytes(list_.mutableRecord(n))))
            ++changed;
    }
    if (changed != 0) {
        changed_ = true;
        // An address changed by the template would break the order.
        std::vector<std::vector<uint8_t>> all(list_.records().begin(), list_.records().end());
        while (list_.size() != 0) list_.remove(list_.size() - 1);
        for (const auto& record : all) (void)list_.insert(record);
    }
    messageBox(ui_, globalChangeSummary(changed, selected));
}

void NodeManager::browse() {
    BrowseList browseList;
    browseList.title = " Nodes ";
    browseList.window = CellRect{10, 3, 69, 21};
    // One line for each node in list order, so the line chosen is also the index for current_.
    for (size_t n = 0; n < list_.size(); ++n) {
        const NodeRecord& node = list_.node(n);
        const std::string name(node.sysopName.view());
        browseList.lines.push_back(
            node.node.point != 0
                ? stringPrintf("%35s  %u:%u/%u.%u", name.c_str(), node.node.zone, node.node.net, node.node.node,
                               node.node.point)
                : stringPrintf("%35s  %u:%u/%u", name.c_str(), node.node.zone, node.node.net, node.node.node));
    }
    browseList.current = current_;
    // The global function has to be named with :: because the local variable of the same name
    // hides it.
    if (auto chosen = ::browseList(ui_, browseList)) current_ = *chosen;
}

// The areas whose export lists hold the node, and the others; moved between the two and written at once.
void NodeManager::areasOfNode() {
    AreaList areas(setup_.systemDir, setup_.maxExports);
    if (areas.load() == AreaListLoad::refused) {
        messageBox(ui_, areas.error());
        return;
    }
    const FtnAddress node = list_.node(current_).node;
    // Indices into the area list. Both are filled in ascending order and sorted again after each
    // move, which keeps the names in the order of the areas.
    std::vector<size_t> active, inactive;
    for (size_t n = 0; n < areas.size(); ++n) {
        auto used = usedExports(areas.exports(n));
        const bool in = std::any_of(used.begin(), used.end(), [&](const ExportEntry& e) { return e.address == node; });
        (in ? active : inactive).push_back(n);
    }
    // The state before the dialogue. It is compared with the final lists, so an area moved away
    // and back again is not touched. It must be sorted for the binary searches below.
    const std::vector<size_t> activeBefore = active;
    auto namesOf = [&](const std::vector<size_t>& which) {
        std::vector<std::string> lines;
        for (size_t n : which) lines.emplace_back(areas.area(n).areaName.view());
        return lines;
    };
    for (;;) {
        // Built anew in each round, since the last one may have moved an area.
        BrowseList activeList;
        activeList.title = " Active areas ";
        activeList.window = CellRect{18, 8, 73, 21};
        activeList.lines = namesOf(active);
        showHelpLine(ui_, "Ins: connect an area  Del: disconnect the area  Esc: done");
        bool insert = false, remove = false;
        // Returning true ends the browser; the flags tell the code after it which key did so. They
        // are declared inside the loop and so start as false each time.
        activeList.otherKey = [&](uint16_t code) {
            insert = code == key::ins;
            remove = code == key::del;
            return insert || remove;
        };
        std::optional<size_t> at = browseList(ui_, activeList);
        if (remove && at && *at < active.size()) {
            inactive.push_back(active[*at]);
            std::sort(inactive.begin(), inactive.end());
            active.erase(active.begin() + static_cast<std::ptrdiff_t>(*at));
            continue;
        }
        // Handled before the test for a missing choice, so an area can be connected even when no
        // active line was returned.
        if (insert) {
            BrowseList other;
            other.title = " Non-active areas ";
            other.window = CellRect{18, 8, 73, 21};
            other.lines = namesOf(inactive);
            if (auto chosen = browseList(ui_, other)) {
                active.push_back(inactive[*chosen]);
                std::sort(active.begin(), active.end());
                inactive.erase(inactive.begin() + static_cast<std::ptrdiff_t>(*chosen));
            }
            continue;
        }
        // No line chosen ends the dialogue; a line chosen without Ins or Del only shows the list
        // again.
        if (!at) break;
    }
    // The number of export entries an area may hold, handed to insertExport as its bound.
    const size_t limit = areas.exportLimit(setup_.cfg);
    // Collected with |= and not with ||, which would skip the remaining calls after the first
    // success.
    bool any = false;
    for (size_t n : active)
        if (!std::binary_search(activeBefore.begin(), activeBefore.end(), n))
            any |= insertExport(areas.exports(n), node, limit) == ExportInsert::inserted;
    for (size_t n : inactive)
        if (std::binary_search(activeBefore.begin(), activeBefore.end(), n))
            any |= removeExport(areas.exports(n), node);
    // With nothing to store tolvo.ar is not rewritten.
    if (!any && !areas.changed()) return;
    showWorking(ui_);
    if (std::string failed = areas.save(now()); !failed.empty()) messageBox(ui_, failed);
}

// Returns whether the manager may close. False keeps the key loop running with the list as it is.
bool NodeManager::leave(bool ask) {
    if (!changed_) return true;
    // The command that leaves and saves skips the question.
    if (ask) {
        const int answer = askYesNo(ui_, "Save changes in node setup ?", 'Y');
        // Esc, which cancels leaving; N leaves and drops the changes, with saved_ still false.
        if (answer == 27) return false;
        if (answer == 'N') return true;
    }
    showWorking(ui_);
    if (std::string failed = list_.save(now()); !failed.empty()) {
        messageBox(ui_, failed);
        return false;  // back to the list, every change kept, to try again or leave with "N"
    }
    // Set before the copy in the old layout is made: tolvo.nod is already written, and a message
    // about the copy does not undo that.
    saved_ = true;
    const OldCopyResult copy =
        writeOldLayoutCopy(setup_.cfg, setup_.systemDir, "tolvo.nod", oldLayoutNodes(list_.records(), now()));
    if (!copy.message.empty()) messageBox(ui_, copy.message);
    return true;
}

bool NodeManager::run() {
    const KeptManagerRows kept(ui_, kCountRow);
    showWorking(ui_);
    // Only a refused file ends the manager. A missing one gives an empty list, to which nodes can
    // be added.
    if (list_.load() == NodeListLoad::refused) {
        messageBox(ui_, list_.error());
        return false;
    }
    if (list_.size() > kMaxNodes)
        messageBox(ui_, stringPrintf("tolvo.nod holds %zu nodes, more than the %zu the tosser uses: all are kept",
                                     list_.size(), kMaxNodes));
    runKeyLoop(
        ui_.screen, [this] { draw(); },
        [&](uint16_t code) {
            const bool empty = list_.size() == 0;
            const ManagerCommand command = managerCommand(code);
            switch (command) {
                case ManagerCommand::leave:
                case ManagerCommand::leaveAndSave:
                    // Closed before leave() may ask its question. The flag is cleared with it, so
                    // that draw() does not close a window a second time if the user stays.
                    if (windowOpen_) ui_.windows.closeWindow();
                    windowOpen_ = false;
                    return leave(command == ManagerCommand::leave) ? KeyAction::leave : KeyAction::stay;
                case ManagerCommand::previous:
                    if (current_ > 0) --current_;
                    break;
                case ManagerCommand::next:
                    // Written with + 1 on the left, because size() - 1 would wrap around for an
                    // empty list.
                    if (current_ + 1 < list_.size()) ++current_;
                    break;
                case ManagerCommand::first: current_ = 0; break;
                case ManagerCommand::last: current_ = empty ? 0 : list_.size() - 1; break;
                case ManagerCommand::edit:
                    if (!empty) editCurrent();
                    break;
                case ManagerCommand::search:
                    if (!empty) search();
                    break;
                case ManagerCommand::global:
                    if (!empty) globalChange();
                    break;
                case ManagerCommand::browse:
                    if (!empty) browse();
                    break;
                case ManagerCommand::copy:
                    if (!empty && !list_.full())
                        newNode(std::vector<uint8_t>(list_.record(current_).begin(), list_.record(current_).end()));
                    break;
                case ManagerCommand::areas:
                    if (!empty) areasOfNode();
                    break;
                case ManagerCommand::insert:
                    if (!list_.full()) newNode(newNodeRecord(static_cast<uint8_t>(setup_.cfg.defCompression)));
                    break;
                case ManagerCommand::remove:
                    if (!empty) deleteCurrent();
                    break;
                // The key for groups has no function in this manager.
                case ManagerCommand::groups:
                case ManagerCommand::none: break;
            }
            return KeyAction::stay;
        });
    return saved_;
}

}  // namespace

// Each call makes a new manager, so tolvo.nod is read again and the first node is current. The
// result is true only when the node list was saved.
bool runNodeManager(UiContext& ui, const NodeManagerSetup& setup) {
    NodeManager manager(ui, setup);
    return manager.run();
}
