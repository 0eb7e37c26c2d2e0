#pragma once
// TolconfW64 on a tmux terminal with a system directory of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "tmux_session.h"

class TolconfTest : public ::testing::Test {
protected:
    std::string systemDir() const { return dir.path() + "/"; }

    // prefix goes before the program (a limit, for example); arguments after it.
    void start(const std::string& prefix = {}, const std::vector<std::string>& args = {}) {
        std::string command = "TOLVO=" + shellQuote(systemDir()) + " " + prefix + " " + shellQuote(TOLCONF_W64);
        for (const auto& arg : args) command += " " + shellQuote(arg);
        session = std::make_unique<TmuxSession>(80, 25, command);
    }
    void keys(const std::vector<std::string>& names) { session->keys(names); }
    void type(const std::string& text) { session->literal(text); }
    // Waits for text (a label, a help line); on time-out the screen goes into the failure.
    [[nodiscard]] bool shows(const std::string& text) {
        if (session->waitFor(text)) return true;
        ADD_FAILURE() << "missing: " << text << "\n" << session->screen();
        return false;
    }
    // From the main menu: Miscellaneous > General > the SysOp name, back in the main menu.
    void editSysopName(const std::string& name) {
        ASSERT_TRUE(shows("Miscellaneous options"));
        keys({"Enter"});
        ASSERT_TRUE(shows(" Miscellaneous "));
        keys({"Enter"});
        ASSERT_TRUE(shows(" General "));
        keys({"Enter"});
        type(name);
        keys({"Enter"});
        ASSERT_TRUE(shows(name));
        keys({"Escape", "Escape"});
        ASSERT_TRUE(shows("Miscellaneous options"));
    }
    // From the main menu: leave, save, and answer the question about another program's tolvo.cfg.
    void saveOverAnotherWrite(const std::string& answer) {
        keys({"Escape"});
        ASSERT_TRUE(shows("Save changes ?"));
        keys({"y"});
        ASSERT_TRUE(shows("tolvo.cfg was changed by another program. Overwrite ?"));
        keys({answer});
    }
    std::string helpLine() const {
        auto lines = session->lines();
        return lines.size() >= 25 ? lines[24] : std::string();
    }

    ConfigRecord readConfig() const {
        std::string bytes = dir.read("tolvo.cfg");
        ConfigRecord cfg{};
        EXPECT_EQ(bytes.size(), kConfigRecordSize);
        std::memcpy(&cfg, bytes.data(), std::min(bytes.size(), sizeof cfg));
        return cfg;
    }
    void writeConfig(const ConfigRecord& cfg) const {
        dir.write("tolvo.cfg", std::string(reinterpret_cast<const char*>(&cfg), sizeof cfg));
    }

    TempDir dir;
    std::unique_ptr<TmuxSession> session;
};

// A text field of the record as a string.
template <size_t N>
std::string text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}
