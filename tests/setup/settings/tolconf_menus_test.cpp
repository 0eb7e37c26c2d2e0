// Every menu of the settings tree opens and shows its labels: once walked from the tables the
// program uses, and a few compared with the texts they must have.
#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include "setup/settings/setting_rows.h"
#include "tolconf_fixture.h"

namespace {

// The label as the terminal shows it: the three prefix characters of code page 437 in UTF-8.
std::string onScreen(const std::string& label) {
    std::string out;
    // The unsigned type matters: where char is signed, 0xC8 would be negative and match none of
    // the cases.
    for (unsigned char c : label) {
        if (c == 0xC8)
            out += "╚";
        else if (c == 0xCC)
            out += "╠";
        else if (c == 0xCD)
            out += "═";
        else
            out += static_cast<char>(c);
    }
    return out;
}

struct Step {
    MenuId menu;
    size_t item;  // the sub-menu item chosen in it
};

// The way from Main to every menu, found over the sub-menu items of the tables.
std::map<MenuId, std::vector<Step>> pathsFromMain() {
    // A breadth-first search, so each path is a shortest one. The map also serves as the list of
    // menus already seen, which keeps the search from going round in circles when a menu can be
    // reached twice.
    std::map<MenuId, std::vector<Step>> paths{{MenuId::main, {}}};
    std::vector<MenuId> queue{MenuId::main};
    // Counts by index because the queue grows inside the loop, which would invalidate iterators.
    for (size_t q = 0; q < queue.size(); ++q) {
        const MenuRows& row = menuRows(queue[q]);
        for (size_t i = 0; i < row.items.size(); ++i) {
            const ItemRow& item = row.items[i];
            if (item.kind != ItemType::subMenu || paths.count(item.subMenu)) continue;
            auto path = paths[queue[q]];
            path.push_back({queue[q], i});
            paths[item.subMenu] = path;
            queue.push_back(item.subMenu);
        }
    }
    return paths;
}

// The cursor skips display-only items, so they must not be counted when working out how many keys
// to send.
bool selectable(const ItemRow& item) { return (item.flags & item_flag::displayOnly) == 0; }

}  // namespace

class TolconfMenusTest : public TolconfTest {
protected:
    // The configuration must be on disk before the program starts. Waiting for the first help line
    // makes sure that no key is sent before Main is on the screen.
    void SetUp() override {
        TestSystem system(systemDir());
        system.writeConfig();
        start();
        ASSERT_TRUE(shows("Miscellaneous options"));
    }
    // Polls the help line (row 24) until it reads text.
    [[nodiscard]] bool helpReads(const std::string& text) {
        // Tries 400 times with 20 ms between, so it gives up after at least 8 seconds. The screen
        // follows a key with some delay, and a single look could still see the old line.
        for (int i = 0; i < 400; ++i) {
            std::string line = helpLine();
            while (!line.empty() && line.back() == ' ') line.pop_back();
            // The whole line has to match, not just a part of it, because this is how the tests
            // know which item the cursor is on.
            if (line == text) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "help line is not: " << text << "\n" << session->screen();
        return false;
    }
    // From the current menu's first item to item index, then Enter.
    [[nodiscard]] bool open(const MenuRows& menu, size_t index) {
        // Starts from a known position, wherever the cursor was left. If item 0 is display-only,
        // Home lands on item 1, and item 2 takes one Right: item 0 adds no key and item 1 adds
        // one.
        keys({"Home"});
        // Home is on the first selectable item; each Right goes to the next one.
        for (size_t i = 0; i < index; ++i)
            if (selectable(menu.items[i])) keys({"Right"});
        // Checks the position before Enter, as a wrong count would otherwise open another menu and
        // fail much later.
        if (!helpReads(menu.items[index].help)) return false;
        keys({"Enter"});
        return true;
    }
};

TEST_F(TolconfMenusTest, EveryMenuOfTheTablesOpensWithItsLabels) {
    // Each round starts in Main and ends there, so the menus don't depend on the order of the map.
    for (const auto& [id, path] : pathsFromMain()) {
        if (id == MenuId::main) continue;
        for (const Step& step : path) ASSERT_TRUE(open(menuRows(step.menu), step.item));
        const MenuRows& row = menuRows(id);
        // The blanks around the title tell the frame of the opened menu from an item label with
        // the same words.
        ASSERT_TRUE(shows(" " + row.title + " "));
        for (size_t i = 0; i < row.items.size(); ++i)
            if (!row.items[i].label.empty()) {
                // A missing label is only noted, so that one run reports them all. A failed step
                // on the way stops the test, because later keys would go to the wrong menu.
                EXPECT_TRUE(shows(onScreen(shownLabel(row, i)))) << row.title;
            }
        // Goes back one level per Escape. The parent must still be on the item that was chosen in
        // it, which shows that the menu was closed and the cursor kept.
        for (size_t back = path.size(); back > 0; --back) {
            keys({"Escape"});
            const Step& step = path[back - 1];
            ASSERT_TRUE(helpReads(menuRows(step.menu).items[step.item].help));
        }
    }
    EXPECT_EQ(pathsFromMain().size(), kMenuCount);  // every menu is reachable from Main
}

TEST_F(TolconfMenusTest, PingTraceMenuHasItsLabelsAndHelpLines) {
    keys({"Enter"});
    ASSERT_TRUE(shows(" Miscellaneous "));
    // A letter jumps to an item that starts with it.
    keys({"p"});
    ASSERT_TRUE(helpReads("Ping/trace related options"));
    keys({"Enter"});
    ASSERT_TRUE(shows(" Ping/trace options "));
    const std::pair<const char*, const char*> rows[] = {
        {"Enable PING", "Enable the PING function"},
        {"Enable TRACE", "Enable the TRACE function"},
        {"Keep PING requests", "Keep a copy of PING request messages after processing"},
        {"Keep PING responses", "Keep a copy of PING response messages after they have been sent"},
        {"Keep TRACE responses", "Keep a copy of TRACE response messages after they have been sent"},
    };
    // The rows are in screen order: Down after each one brings the cursor to the next, whose help
    // line is then checked.
    for (const auto& [label, help] : rows) {
        EXPECT_TRUE(shows(std::string(label) + "  ")) << label;
        ASSERT_TRUE(helpReads(help));
        keys({"Down"});
    }
    // A new record has PING and TRACE on: the inverted bits are clear.
    EXPECT_TRUE(shows("Enable PING           Yes"));
}

TEST_F(TolconfMenusTest, MailMenuDrawsTheItemsThatBelongToTheOneAbove) {
    keys({"Enter"});
    ASSERT_TRUE(shows(" Miscellaneous "));
    // Message base comes first for this letter, so the second m is needed to reach Mail.
    keys({"m", "m"});
    ASSERT_TRUE(helpReads("Mailflow related options"));
    keys({"Enter"});
    ASSERT_TRUE(shows(" Mail "));
    ASSERT_TRUE(helpReads("Never use the ARCmail 0.60 naming convention"));
    for (const char* label :
         {"Never use ARCmail", "Dupe detection", "╚═> Out-of-zone", "╠═> Ignore MSGID", "╚═> Dup recs (x1024)",
          "Max message size (kb)", "Old message    (days)", "Remove netmail kludges", "Daily mailbundles"})
        EXPECT_TRUE(shows(label)) << label;
    // The indented out-of-zone item is an item of its own, directly below the one it belongs to.
    keys({"Down"});
    ASSERT_TRUE(helpReads("Use ARCmail 0.60 naming convention for out-of-zone mail"));
}

TEST_F(TolconfMenusTest, WarningAndNetmailBoards) {
    keys({"Down", "Down"});
    ASSERT_TRUE(helpReads("Import or export configuration information"));
    // End goes to the last item, so the test doesn't depend on how many items come before it.
    keys({"Enter", "End"});
    ASSERT_TRUE(helpReads("Automatically create GoldEd/FM/RA/Other BBS's area files and Areas.BBS"));
    keys({"Enter"});
    ASSERT_TRUE(helpReads("Read this message before using AutoExport !"));
    keys({"Enter"});
    for (const char* line :
         {"Tolconf's AutoExport feature overwrites existing", "area configuration files! Any information stored",
          "in those files not present in Tolconf's Area Manager",
          "will be lost.                Press ESC to continue."})
        EXPECT_TRUE(shows(line)) << line;
    // Three levels are open: the warning, AutoExport and Import/export. The pause keeps the
    // Escapes apart, since bytes that closely follow an Escape can be taken for one key sequence.
    for (int i = 0; i < 3; ++i) {
        keys({"Escape"});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(helpReads("Import or export configuration information"));
    keys({"Home", "Enter"});
    ASSERT_TRUE(shows(" Miscellaneous "));
    keys({"Down"});
    ASSERT_TRUE(helpReads("Message base related options"));
    keys({"Enter"});
    ASSERT_TRUE(helpReads("Netmail boards in the message base"));
    keys({"Enter"});
    ASSERT_TRUE(shows(" Netmail boards "));
    ASSERT_TRUE(helpReads("Netmail board in the RemoteAccess/SuperBBS/QuickBBS/TAG message base"));
    // The 32 boards run down in four columns of eight, so the first row has Main, 8, 16 and 24 and
    // the last one 7, 15, 23 and 31.
    for (const char* row :
         {"Main    None AKA  8  None AKA 16  None AKA 24  None", "AKA  7  None AKA 15  None AKA 23  None AKA 31  None"})
        EXPECT_TRUE(shows(row)) << row;
}
