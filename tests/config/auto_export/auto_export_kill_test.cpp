// "TolkitW64 AddNew /A" killed at every counted file operation: each area file is then its old or its new self,
// never a part, and the next run leaves no temporary behind and no area twice.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "config/records/bad_echo_list.h"
#include "platform/fault_hook.h"
#include "tosser/toss_system.h"

namespace {

// Names below export/. Their number is also the count of files that may be there once a run has
// recovered.
const char* const kOutputs[] = {"areas.bbs", "areas.gld", "folder.fd", "groups"};

// The creator line carries the time of the run: left out of the comparison.
std::string comparable(const std::string& name, std::string text) {
    if (name != "areas.bbs") return text;
    const size_t at = text.find("; Created by");
    if (at == std::string::npos) return text;
    // Cuts from the semicolon through the CR LF, so the neighbouring lines join without a gap.
    return text.erase(at, text.find("\r\n", at) + 2 - at);
}

class AutoExportKillTest : public TossRunTest {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from here, so neither the rest of this set-up nor the test body runs.
        if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
        ConfigRecord& c = s.config();
        s.system.setDirectory(c.aeAreasBbsPath, "export");
        s.system.setDirectory(c.aeAreasGldPath, "export");
        s.system.setDirectory(c.aeFolderPath, "export");
        std::strcpy(c.aeNntpGroupsFile, "export/groups");
        TossRunTest::SetUp();
    }
    // Puts the system back to the moment before the new area is added: fresh area file, NEW.TAG
    // waiting in the bad echo list, and the export files as they were. Every pass needs this,
    // because the runs before it have already added the area.
    void restore() {
        std::filesystem::remove(s.path("tolvo.ar"));
        s.write();
        ASSERT_TRUE(writeAreaDefaultsFile(s.system, kDefaultBoardJam, "msgbase/"));
        BadEchoList list;
        BadEchoEntry e{};
        std::strcpy(e.tag, "NEW.TAG");
        e.origin = kLinkA;
        list.entries.push_back(e);
        ASSERT_TRUE(writeBadEchoList(s.path("tolvo.bde"), list));
        for (const auto& [name, text] : before) s.dir.write("export/" + name, text);
    }
    std::map<std::string, std::string> outputs() const {
        std::map<std::string, std::string> files;
        for (const char* name : kOutputs) files[name] = comparable(name, s.dir.read(std::string("export/") + name));
        return files;
    }
    ProgramResult addNew() const { return runProgram(s.system, "TolkitW64", {"AddNew", "/A"}); }

    // Must be filled before restore() is called, which writes it back to export/. areas.bbs is
    // held without its creator line, and outputs() drops that line too, so old files still compare
    // equal.
    std::map<std::string, std::string> before;
};

TEST_F(AutoExportKillTest, EveryAreaFileIsOldOrNewAfterAKill) {
    // This first run has no bad echo list from restore() yet, so it gives the old state; the run
    // after restore() adds NEW.TAG and gives the new one.
    s.write();
    ASSERT_EQ(addNew().exitCode, 0);
    before = outputs();
    restore();
    ASSERT_EQ(addNew().exitCode, 0);
    const std::map<std::string, std::string> after = outputs();
    ASSERT_NE(before, after) << "the new area changes every file";

    bool finished = false;
    // Raises the number of the operation that is killed until a run ends normally, which means it
    // had fewer than n operations. 80 is just a ceiling: if the export comes to need more, the
    // check after the loop fails and the limit has to grow.
    for (int n = 1; n <= 80 && !finished; ++n) {
        SCOPED_TRACE("kill:" + std::to_string(n));
        restore();
        // The started program inherits the variable. It is removed right after, so that the
        // recovery run below is not killed too.
        setenv("TOLVO_FAULT", ("kill:" + std::to_string(n)).c_str(), 1);
        const ProgramResult r = addNew();
        unsetenv("TOLVO_FAULT");
        finished = r.exitCode == 0;
        for (const auto& [name, text] : outputs())
            EXPECT_TRUE(text == before.at(name) || text == after.at(name)) << name << " is a mix\n" << r.output;
        // Runs without restore(), on exactly what the kill left behind. Ending equal to the clean
        // result shows that the area was neither lost nor added twice.
        const ProgramResult again = addNew();
        ASSERT_EQ(again.exitCode, 0) << again.output;
        EXPECT_EQ(outputs(), after);
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(s.path("export"))) {
            (void)entry;
            // Counts whatever lies in the directory, so a leftover under any name raises the
            // number above four.
            ++files;
        }
        EXPECT_EQ(files, std::size(kOutputs)) << "no temporary is left";
    }
    EXPECT_TRUE(finished) << "the sweep reached the end of the run";
}

}  // namespace
