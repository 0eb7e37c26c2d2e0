// Drives the setup screen layers for the tests: each scenario opens windows, menus or fields
// and writes what the user chose to a result file, one line per event.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/text/string_printf.h"
#include "setup/screen/console_screen.h"
#include "setup/screen/key_codes.h"
#include "setup/ui/board_select.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/group_set.h"
#include "setup/ui/list_browser.h"
#include "setup/ui/menu_loop.h"

namespace {

// Runs one scenario, named by the first argument, on a real screen and records what came of it in
// the file named by the second. main sets up the screen and a UiContext, hands both the context
// and the Results to the scenario, restores the screen and returns the scenario's code. Results
// appends and flushes line by line, so a test can follow the file while the program waits for a
// key. Scenarios return instead of exiting, because the screen is restored only after they come
// back.
class Results {
public:
    explicit Results(const char* path) : out_(path, std::ios::app) {}
    void line(const std::string& text) { out_ << text << '\n' << std::flush; }

private:
    std::ofstream out_;
};

// The search for the null stops at the end of the array, so a completely filled field is read
// without running past it.
std::string fieldValue(const std::array<char, 80>& field) {
    return std::string(field.data(), strnlen(field.data(), field.size()));
}

// framesScenario looks for this same character after closing a window, so the two must change
// together.
void background(Screen& screen) {
    screen.fillRect(0xB1, CellRect{0, 0, 79, 23}, Paint{7, 1, 7});  // ▒ behind the windows
}

// Each code is shown and logged before it is tested, so the final Q appears in the results too.
// Only the capital letter ends the loop; a small q is one more key.
int keysScenario(UiContext& ui, Results& results) {
    static_cast<void>(ui.windows.openWindow(" Keys ", 10, 5, 60, 10));
    for (;;) {
        uint16_t code = ui.screen.getKey();
        std::string text = stringPrintf("key %04X", unsigned(code));
        ui.screen.putTextFill(text, ' ', 20, 12, 7, Paint{15, 1, 15});
        results.line(text);
        if (code == 'Q') return 0;
    }
}

int framesScenario(UiContext& ui, Results& results) {
    ui.screen.colours().applySet(0);
    background(ui.screen);
    static_cast<void>(ui.windows.openWindow(" Outer ", 5, 3, 40, 12));
    static_cast<void>(ui.windows.openWindow(" Inner ", 20, 8, 60, 16));
    // Bytes that a terminal would take as an escape sequence if they reached it raw.
    std::string hostile = "\x01\x1b[31mRED\x07\x7f";
    ui.screen.putText("tag:", 22, 10, Paint{15, 2, 15});
    ui.screen.putText(hostile, 27, 10, Paint{15, 2, 15});
    results.line("frames");
    // Holds the picture until a key arrives, which gives the test time to look at it before the
    // window goes.
    ui.screen.getKey();
    ui.windows.closeWindow();
    // Reads the screen's own cells, not the terminal, so it tells whether closing the window
    // brought the background back there.
    results.line(ui.screen.cells().at(30, 12).character == 0xB1 ? "restored" : "not restored");
    ui.screen.getKey();
    ui.windows.closeWindow();
    return 0;
}

// One item of the given type in a menu; the value is written when the menu is left.
int fieldScenario(UiContext& ui, Results& results, int argc, char** argv) {
    // Type and width are required. The code 2 is the one main also returns for wrong usage and for
    // an unknown scenario.
    if (argc < 5) return 2;
    // Base 0 accepts decimal and 0x notation, so flag bits can be combined with the type in
    // hexadecimal.
    uint16_t type = static_cast<uint16_t>(std::strtoul(argv[3], nullptr, 0));
    int width = std::atoi(argv[4]);
    std::string initial = argc > 5 ? argv[5] : "";
    unsigned minimum = argc > 6 ? static_cast<unsigned>(std::atoi(argv[6])) : 0;
    unsigned maximum = argc > 7 ? static_cast<unsigned>(std::atoi(argv[7])) : 0;
    ui.screen.colours().applySet(1);
    std::array<char, 80> text{};
    // At most 79 bytes are copied into the zeroed array, so the last byte stays null however long
    // the argument is.
    std::memcpy(text.data(), initial.data(), std::min(initial.size(), text.size() - 1));
    // The same argument serves text and numbers; one that does not start with a number gives 0
    // here.
    uint16_t number16 = static_cast<uint16_t>(std::atoi(initial.c_str()));
    uint32_t number32 = static_cast<uint32_t>(std::strtoul(initial.c_str(), nullptr, 10));
    // A node number starts from zeros: the initial argument is not applied to it.
    FtnAddress address{};
    uint16_t fakenet = 0;
    MenuItem item;
    item.type = type;
    item.label = "Value";
    item.width = width;
    item.minimum = minimum;
    item.extra = maximum;
    item.help = "Edit the value";
    // The type argument may carry flag bits, which have to be masked off before it is compared
    // with the plain item types.
    auto kind = static_cast<ItemType>(type & item_flag::typeMask);
    // The item gets a pointer to the variable of its kind, and the menu edits that variable in
    // place. A text gets width + 1 characters for the closing null, at most the whole array: width
    // 30 gives 31, width 100 gives 80.
    if (kind == ItemType::number16 || kind == ItemType::number16Min1)
        item.value = &number16;
    else if (kind == ItemType::number32)
        item.value = &number32;
    else if (kind == ItemType::nodeNumber)
        item.value = AddressField{&address, &fakenet};
    else
        item.value = std::span<char>(text.data(), std::min<size_t>(text.size(), size_t(width) + 1));
    Menu menu = newMenu(" Field ");
    addItem(menu, item);
    background(ui.screen);
    results.line("ready");
    bool changed = runMenu(ui, menu, 5, 5, nullptr, GlobalMode::off);
    // Must tell the kinds apart just as the choice of item.value above does, or the result would
    // come from a variable that the menu never touched.
    std::string value;
    if (kind == ItemType::number16 || kind == ItemType::number16Min1)
        value = std::to_string(number16);
    else if (kind == ItemType::number32)
        value = std::to_string(number32);
    else if (kind == ItemType::nodeNumber)
        value = formatAddressFull(address) + "-" + std::to_string(fakenet);
    else
        value = fieldValue(text);
    results.line("value=" + value);
    results.line(changed ? "changed" : "unchanged");
    return 0;
}

// The storage behind the items of menuScenario. They keep pointers into it, so it has to live
// until runMenu returns. Three yes/no items share options, with 1, 2 and 4 as their bits.
struct MenuRecord {
    std::array<char, 80> name{};
    uint16_t options = 0;
    uint16_t count = 0;
    uint8_t choice = 0;
    std::array<uint8_t, 8> flags{};
};

MenuItem makeItem(uint16_t type, std::string label, ItemValue value, int width = 0, int column = 0,
                  std::string help = {}) {
    MenuItem item;
    item.type = type;
    item.label = std::move(label);
    item.value = std::move(value);
    item.width = width;
    item.column = column;
    item.help = std::move(help);
    return item;
}

int menuScenario(UiContext& ui, Results& results) {
    ui.screen.colours().applySet(0);
    MenuRecord record;
    ChoiceList list{&record.choice, {}};
    // The stored value differs from the position, so the result shows which of them was written:
    // Option 4 stores 12. The largest is 57, which fits the byte.
    for (int i = 0; i < 20; ++i) list.options.push_back({"Option " + std::to_string(i), static_cast<uint8_t>(i * 3)});
    // Built before the main menu, whose "More" item keeps its address.
    Menu sub = newMenu(" Sub ");
    addItem(sub, makeItem(uint16_t(ItemType::yesNo), "Inner flag", &record.options, 4));
    Menu menu = newMenu(" Demo menu ");
    addItem(menu,
            makeItem(uint16_t(ItemType::text), "Name", std::span<char>(record.name.data(), 31), 30, 0, "The name"));
    addItem(menu, makeItem(uint16_t(ItemType::yesNo), "Yes or no", &record.options, 1, 0, "A bit"));
    addItem(menu, makeItem(uint16_t(ItemType::yesNoInverted), "Inverted", &record.options, 2, 20));
    addItem(menu, makeItem(item_flag::displayOnly, "", std::monostate{}));
    addItem(menu, makeItem(uint16_t(ItemType::number16), "Count", &record.count, 5, 0, "A number"));
    addItem(menu, makeItem(uint16_t(ItemType::choice), "Pick", &list, 0, 0, "A choice"));
    addItem(menu, makeItem(uint16_t(ItemType::flags), "Flags", FlagField{std::span<uint8_t, 8>(record.flags), 0}));
    addItem(menu, makeItem(uint16_t(ItemType::subMenu), "More", &sub));
    // Logged at the moment it is called, so actions stand in the results ahead of the summary
    // written after the menu.
    addItem(menu, makeItem(uint16_t(ItemType::action), "no hot key", std::function<bool()>([&] {
                               results.line("action");
                               return false;
                           })));
    background(ui.screen);
    // Written before the menu starts, so a test can pick out this process while the menu is
    // running.
    results.line(stringPrintf("pid %d", int(getpid())));
    int selection = 0;
    bool changed = runMenu(ui, menu, 10, 4, &selection, GlobalMode::off);
    results.line("name=" + fieldValue(record.name));
    results.line(stringPrintf("options=%u count=%u choice=%u flags=%02X/%02X selection=%d changed=%d", record.options,
                              record.count, record.choice, record.flags[0], record.flags[4], selection,
                              changed ? 1 : 0));
    return 0;
}

// The optional fifth argument means something different for each dialog: the preset answer, the
// message or the current board. An unknown name writes just "ready" and still returns 0.
int dialogScenario(UiContext& ui, Results& results, int argc, char** argv) {
    std::string which = argc > 3 ? argv[3] : "";
    ui.screen.colours().applySet(2);
    background(ui.screen);
    results.line("ready");
    if (which == "yesno")
        results.line(stringPrintf("answer %d", askYesNo(ui, "Delete this entry ?", argc > 4 ? argv[4][0] : 'Y')));
    if (which == "choice") results.line(stringPrintf("answer %d", askChoice(ui, "[S]kip, [A]bort", "SA")));
    if (which == "message") {
        messageBox(ui, argc > 4 ? argv[4] : "Hello");
        results.line("closed");
    }
    if (which == "file") results.line("file=" + askFileName(ui, " Destination file ", FileNamePurpose::destination));
    if (which == "source") results.line("file=" + askFileName(ui, " Source file ", FileNamePurpose::source));
    if (which == "text") results.line("text=" + askText(ui, " Message ", "hello"));
    if (which == "groups") {
        // Names are given for the first two groups only, while the starting set 0x5 has bits 0 and
        // 2, so an unnamed group is among those covered.
        std::vector<std::string> names(26);
        names[0] = "Fidonet";
        names[1] = "Local";
        results.line(stringPrintf("set %lld", static_cast<long long>(selectGroupSet(ui, 0x5, names))));
    }
    if (which == "board") {
        UsedBoards used;
        // Leaves 3 and 4 free as a gap between used boards.
        used.set(1).set(2).set(5);
        auto board = selectBoard(ui, used, static_cast<uint16_t>(argc > 4 ? std::atoi(argv[4]) : 0));
        results.line(board ? stringPrintf("board %u", unsigned(*board)) : std::string("board unchanged"));
    }
    if (which == "browse") {
        BrowseList list{" Areas ", CellRect{10, 4, 60, 10}, {}, 0, "Empty", {}, {}};
        // Thirty lines for a rectangle that spans rows 4 to 10, so the list has to scroll.
        for (int i = 0; i < 30; ++i) list.lines.push_back(stringPrintf("AREA.%02d", i));
        auto chosen = browseList(ui, list);
        results.line(chosen ? stringPrintf("chosen %zu", *chosen) : std::string("chosen none"));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Checked before the screen is set up, so the usage text goes to an ordinary terminal.
    if (argc < 3) {
        std::fprintf(stderr, "usage: setup_screen_demo SCENARIO RESULTFILE [ARGS]\n");
        return 2;
    }
    Results results(argv[2]);
    Screen screen;
    const char* systemDir = std::getenv("DEMO_SYSTEM_DIR");
    std::array<AkaEntry, kAkaCount> akas{};
    akas[0].address = FtnAddress{2, 280, 1, 0};
    UiSettings settings;
    settings.akas = akas;
    settings.controlCodes = true;
    settings.systemDirectory = systemDir ? systemDir : "./";
    screen.screenInit(ColourMode::colour);
    UiContext ui(screen, settings);
    std::string scenario = argv[1];
    // Stays 2 when no scenario has the given name.
    int code = 2;
    if (scenario == "keys") code = keysScenario(ui, results);
    if (scenario == "frames") code = framesScenario(ui, results);
    if (scenario == "field") code = fieldScenario(ui, results, argc, argv);
    if (scenario == "menu") code = menuScenario(ui, results);
    if (scenario == "dialog") code = dialogScenario(ui, results, argc, argv);
    screen.screenExit();
    return code;
}
