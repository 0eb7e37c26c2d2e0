// The Pack Manager: its list moves, its editor driven by scripted keys over a real tolvo.pck, and the rules typed
// into TolconfW64 on a tmux terminal routing the netmail of the real "TolvoW64 Pack".
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scripted_keys.h"
#include "setup/pack_manager/pack_manager.h"
#include "setup/screen/key_codes.h"
#include "setup/text_config/pack_rule_check.h"
#include "support/temp_dir.h"
#include "tmux_session.h"
#include "tosser/pack/pack_system.h"

namespace {

// Tests the pack rules at three levels: cursor moves on a bare PackRuleList, the whole editor
// under scripted keys, and the setup program on a tmux terminal followed by a real Pack run. The
// fixture's run() plays the keys and collects each screen that waited for one; tests then search
// those screens and read tolvo.pck back. The terminal test must let the setup program end before
// packing, because the saved file is all that links the two programs.
PackRuleList listOf(int count) {
    PackRuleList list;
    for (int n = 0; n < count; ++n) list.setText(n, "2:280/" + std::to_string(n));
    list.recount();
    return list;
}

// One row of the table: the list before the key, the member function that stands for it, and the
// cursor and top row expected afterwards.
struct Move {
    const char* name;
    int count, cursor, top;
    void (PackRuleList::*move)();
    int cursorAfter, topAfter;
};

TEST(PackRuleList, MovesOfTheKeys) {
    // The window shows 15 rows and a page moves by 14: from 40 with top 30, page up gives 26 and
    // 16. The cursor may stand on the empty line after the last rule, so 5 rules allow index 5.
    // End on 30 rules shows 15 to 29, while page down near the end stops at top 16, with the empty
    // line in view.
    const Move moves[] = {
        {"up at the first", 5, 0, 0, &PackRuleList::up, 0, 0},
        {"up out of the top row", 30, 10, 10, &PackRuleList::up, 9, 9},
        {"down to the empty line", 5, 4, 0, &PackRuleList::down, 5, 0},
        {"down past the empty line", 5, 5, 0, &PackRuleList::down, 5, 0},
        {"down past row 20", 30, 14, 0, &PackRuleList::down, 15, 1},
        {"down in an empty list", 0, 0, 0, &PackRuleList::down, 0, 0},
        {"page up near the start", 30, 20, 10, &PackRuleList::pageUp, 0, 0},
        {"page up", 60, 40, 30, &PackRuleList::pageUp, 26, 16},
        {"page down", 60, 10, 5, &PackRuleList::pageDown, 24, 19},
        {"page down near the end", 30, 10, 5, &PackRuleList::pageDown, 29, 16},
        {"page down in a short list", 10, 2, 0, &PackRuleList::pageDown, 9, 0},
        {"end", 30, 0, 0, &PackRuleList::end, 29, 15},
        {"end of 15", 15, 0, 0, &PackRuleList::end, 14, 0},
        {"end of an empty list", 0, 0, 0, &PackRuleList::end, 0, 0},
        {"home", 30, 20, 10, &PackRuleList::home, 0, 0},
    };
    for (const Move& m : moves) {
        PackRuleList list = listOf(m.count);
        // Cursor and top are set only after the list is filled and recounted, so each row starts
        // from exactly the state it names.
        list.cursor = m.cursor;
        list.top = m.top;
        (list.*m.move)();
        EXPECT_EQ(list.cursor, m.cursorAfter) << m.name;
        EXPECT_EQ(list.top, m.topAfter) << m.name;
    }
}

class PackManagerKeys : public ::testing::Test {
protected:
    // Makes 2:280/1 a local address, which the refusal of a rule routed VIA that node depends on.
    void SetUp() override { akas[0].address = {2, 280, 1, 0}; }

    // Runs the editor over the keys; the settings as the setup program gives them.
    void run(std::vector<uint16_t> keys) {
        // A test may call run() several times; without clearing, asked() would find questions from
        // an earlier run.
        screens.clear();
        Screen screen;
        UiSettings settings;
        settings.akas = akas;
        settings.systemDirectory = dir.path() + "/";
        // Returns the question to show, or nothing when the rule is accepted. A problem "Illegal
        // switch" becomes "Illegal switch. Edit ?", the text the tests look for.
        settings.packStringProblem = [this](std::string_view rule) -> std::optional<std::string> {
            if (auto p = checkPackRule(rule, akas)) return *p + ". Edit ?";
            return std::nullopt;
        };
        UiContext ui(screen, settings);
        ScriptedKeys script(screen, std::move(keys));
        saved = packManager(ui);
        overrun = script.overrun();
        last = script.waits() > 0 ? rowText(script.seen(script.waits() - 1), 12) : "";
        // Rows are joined with line breaks so that a searched text cannot match across the end of
        // one row and the start of the next.
        for (size_t n = 0; n < script.waits(); ++n)
            for (int y = 0; y < 25; ++y) screens += rowText(script.seen(n), y) + "\n";
    }
    void writeRules(const std::vector<std::string>& rules, size_t size = kPackRulesFileSize) {
        // Zeroed first, so that copying at most kPackRuleSize - 1 characters leaves each rule
        // terminated. A caller may pass no more rules than the file holds, and a size no larger
        // than the structure; a smaller size cuts the file short.
        PackRulesFile file{};
        for (size_t i = 0; i < rules.size(); ++i) std::strncpy(file.rules[i].text, rules[i].c_str(), kPackRuleSize - 1);
        dir.write("tolvo.pck", std::string(reinterpret_cast<const char*>(&file), size));
    }
    std::vector<std::string> rules() {
        PackRuleList list;
        // Demands a complete read, so a test that expects a saved file also fails when the file is
        // missing or short.
        EXPECT_EQ(readPackRules(dir.path() + "/", list), PackFileRead::read);
        std::vector<std::string> out;
        for (int n = 0; n < list.count; ++n) out.emplace_back(list.text(n));
        return out;
    }
    bool asked(std::string_view question) const { return screens.find(question) != std::string::npos; }

    TempDir dir;
    AkaEntry akas[kAkaCount]{};
    std::string screens;  // every screen a key was waited on
    std::string last;
    int overrun = 0;
    PackSave saved = PackSave::nothingSaved;
};

TEST_F(PackManagerKeys, InsertEditDeleteAndSave) {
    writeRules({"2:280/* VIA 2:280/2", "3:* VIA 3:10/1"}, kPackRulesMinReadSize);  // the older 64-entry file
    // Down selects the second rule and Ins opens a new one before it. Home and Del with Y then
    // remove the first, leaving the typed rule followed by 3:*, and F10 saves.
    std::vector<uint16_t> keys{key::down, key::ins};
    for (uint16_t c : typed("2:281/* EXCEPT 2:281/5 VIA HOST /C")) keys.push_back(c);
    keys.insert(keys.end(), {key::enter, key::home, key::del, 'Y', key::f10});
    run(keys);
    EXPECT_FALSE(asked("Can't read tolvo.pck")) << "4096 bytes are a whole older file";
    EXPECT_TRUE(asked("Delete this entry ?"));
    EXPECT_EQ(rules(), (std::vector<std::string>{"2:281/* EXCEPT 2:281/5 VIA HOST /C", "3:* VIA 3:10/1"}));
    // Saving writes the full current size even though the file was read at the older, smaller one.
    EXPECT_EQ(dir.read("tolvo.pck").size(), kPackRulesFileSize);
    EXPECT_EQ(saved, PackSave::saved);
    EXPECT_EQ(overrun, 0);

    // A tolvo.pck that cannot be replaced is said and reported, and the file stays as it was.
    const std::string before = dir.read("tolvo.pck");
    ::chmod(dir.path().c_str(), 0500);
    // With the directory at mode 0500 no file can be created or renamed in it, so the save behind
    // F10 has to fail. Write permission returns before any check, or the temporary directory could
    // not be removed.
    run({key::del, 'Y', key::f10});
    ::chmod(dir.path().c_str(), 0700);
    if (::geteuid() != 0) {  // root writes anyway
        EXPECT_TRUE(asked("Can't write to tolvo.pck"));
        EXPECT_EQ(saved, PackSave::failed);
        EXPECT_EQ(dir.read("tolvo.pck"), before);
    }
}

TEST_F(PackManagerKeys, RefusedRulesAskAndAnEmptyInsertIsTakenBack) {
    struct Refused {
        const char* rule;
        const char* question;
    };
    // The switch cases show that a valid /C does not hide a bad /X after it. The "#" wildcard is
    // refused in the VIA node, although the accepted rule further down uses it in the address to
    // match.
    const Refused refused[] = {
        {"2:280/* VIA 2:280/1", "VIA node is local AKA. Edit ?"},
        {"2:280/1 VIA 2:2#/0", "Bad VIA node. Edit ?"},
        {"2:280/* /X", "Illegal switch. Edit ?"},
        {"2:280/* /C /X", "Illegal switch. Edit ?"},
        {"VIA 2:280/1", "Missing node in pack string. Edit ?"},
        {"EXCEPT 2:280/1", "Missing node in pack string. Edit ?"},
        {"2:280/* VIA", "Missing VIA node. Edit ?"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.rule);
        // Each case starts without a file, so finding one afterwards means that this case wrote
        // it.
        std::filesystem::remove(dir.file("tolvo.pck"));
        std::vector<uint16_t> keys{key::ins};
        for (uint16_t c : typed(r.rule)) keys.push_back(c);
        keys.insert(keys.end(), {key::enter, 'N', key::esc});  // N empties the field: nothing inserted
        run(keys);
        EXPECT_TRUE(asked(r.question));
        EXPECT_FALSE(std::filesystem::exists(dir.file("tolvo.pck")))
            << "nothing changed: nothing asked, nothing written";
        EXPECT_FALSE(asked("Save changes in pack manager ?"));
    }
    // The host rule of a "#" list is taken.
    run([] {
        std::vector<uint16_t> k{key::ins};
        for (uint16_t c : typed("2:2#/* VIA HOST /C")) k.push_back(c);
        // Leaves through Esc and answers its question with Y, so this run covers saving without
        // F10.
        k.insert(k.end(), {key::enter, key::esc, 'Y'});
        return k;
    }());
    EXPECT_EQ(rules(), std::vector<std::string>{"2:2#/* VIA HOST /C"});
}

TEST_F(PackManagerKeys, EscAsksOnlyAfterAnEditAndAFullListTakesNoInsert) {
    std::vector<std::string> full;
    for (int n = 0; n < kPackRuleCount; ++n) full.push_back("2:280/" + std::to_string(n));
    writeRules(full);
    const std::string before = dir.read("tolvo.pck");
    // Had Ins opened a field, Esc would have closed only that field and the manager would have
    // waited for a key the script does not have.
    run({key::end, key::pageUp, key::down, key::ins, key::esc});
    EXPECT_FALSE(asked("Save changes in pack manager ?")) << "moving and a refused Ins change nothing";
    EXPECT_EQ(overrun, 0) << "Ins on a full list opens no editor";

    run({key::enter, key::enter, key::esc, 'N'});  // Enter on an entry counts even when the text is the same
    EXPECT_TRUE(asked("Save changes in pack manager ?"));
    EXPECT_EQ(dir.read("tolvo.pck"), before);

    // 100 bytes are below the smallest whole file. The older format's 4096 bytes for 64 entries
    // make 64 bytes each, so the first rule is still complete.
    writeRules({"2:280/1"}, 100);
    run({key::esc});
    EXPECT_TRUE(asked("Can't read tolvo.pck")) << "a short file is said, what was read is shown";
    EXPECT_TRUE(screens.find(" 2:280/1") != std::string::npos);

    // A missing file is no error: the manager starts with an empty list, and moving about in it
    // counts as no change.
    std::filesystem::remove(dir.file("tolvo.pck"));
    run({key::down, key::up, key::pageDown, key::esc});
    EXPECT_TRUE(screens.find("**** Empty ****") != std::string::npos);
    EXPECT_FALSE(asked("Can't read"));
}

// The rules typed into the setup program on a terminal are the ones Pack follows.
TEST(PackManagerTmux, RulesTypedOnScreenRouteThePackedNetmail) {
    PackSystem s;
    s.addNode(kLinkA);
    s.write();
    // The two messages differ only in destination net, and the rule typed later covers 5030 alone,
    // so one is packed and the other stays.
    s.writeNetmail(1, {.from = kUs, .to = {2, 5030, 5, 0}});
    s.writeNetmail(2, {.from = kUs, .to = {2, 5040, 5, 0}});
    TmuxSession session(80, 25, "TOLVO=" + shellQuote(s.system.root) + " " + shellQuote(TOLCONF_W64));
    // Adds the current screen to the failure and returns false, so that ASSERT_TRUE in the test
    // stops before more keys go to the wrong screen.
    auto shows = [&](const std::string& text) {
        if (session.waitFor(text)) return true;
        ADD_FAILURE() << "missing: " << text << "\n" << session.screen();
        return false;
    };
    ASSERT_TRUE(shows("Miscellaneous options"));
    session.keys({"p", "Enter"});
    ASSERT_TRUE(shows(" Pack Manager "));
    ASSERT_TRUE(shows("**** Empty ****"));
    // IC is tmux's name for the Insert key. The rule itself is sent with literal() so that it is
    // typed as text and not looked up as key names.
    session.keys({"IC"});
    session.literal("2:5030/* VIA 2:5020/999");
    session.keys({"Enter"});
    ASSERT_TRUE(shows("VIA node is local AKA. Edit ?"));
    // The y returns to the refused text; three backspaces remove 999 and the 1 turns the node into
    // 2:5020/1.
    session.keys({"y", "BSpace", "BSpace", "BSpace", "1", "Enter"});
    ASSERT_TRUE(shows(" 2:5030/* VIA 2:5020/1"));
    session.keys({"F10"});
    ASSERT_TRUE(shows("Netmail routing configuration"));
    session.keys({"Escape"});
    // The program must have ended successfully before Pack is started on the same system
    // directory.
    ASSERT_TRUE(shows("EXIT=0"));

    const ProgramResult r = s.pack();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<StoredMessage> packed = s.outboundPackets();
    ASSERT_EQ(packed.size(), 1u) << r.output;
    EXPECT_TRUE(s.exists("netmail/2.msg")) << "no rule for 2:5040: left waiting";
}

}  // namespace
