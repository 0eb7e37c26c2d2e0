// Mgr runs killed at counted file operations and run again: each AreaMgr request is answered once, its change is
// made, and no two replies share a MSGID.
#include <gtest/gtest.h>

#include <set>

#include "platform/fault_hook.h"
#include "platform/process.h"
#include "tosser/areamgr/areamgr_fixture.h"

namespace {

class MgrKillTest : public AreaMgrTest {};

std::string msgIdOf(const std::string& text) {
    const size_t at = text.find("\x01MSGID: ");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\r', at) - at);
}

TEST_F(MgrKillTest, KilledAtEachOperationEachRequestIsAnsweredOnce) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    s.write();
    const std::string root = s.path("");
    const std::string copy = root.substr(0, root.size() - 1) + "-copy";
    ASSERT_TRUE(runProgram({"cp", "-a", root, copy}).succeeded());
    bool finishedUnkilled = false;
    for (int n = 1; n < 300 && !finishedUnkilled; ++n) {
        ASSERT_TRUE(runProgram({"sh", "-c", "rm -rf \"$0\" && cp -a \"$1\" \"$0\"", root, copy}).succeeded());
        request("MGRPW", "+ECHO1\r", kLinkA, "AreaFix", 1);
        request("MGRPW", "-ECHO3\r", kLinkA, "AreaFix", 2);
        const ProgramResult killed =
            runProgramUnder({"env", "TOLVO_FAULT=kill:" + std::to_string(n)}, s.system, "TolvoW64", {"Mgr"});
        finishedUnkilled = killed.exitCode == 0;
        const ProgramResult again = mgr();
        ASSERT_EQ(again.exitCode, 0) << "kill:" << n << "\n" << again.output;
        const std::vector<StoredMessage> answers = replies();
        EXPECT_EQ(answers.size(), 2u) << "kill:" << n;
        std::set<std::string> ids;
        for (const StoredMessage& m : answers) EXPECT_TRUE(ids.insert(msgIdOf(m.text)).second) << "kill:" << n;
        for (const StoredMessage& m : s.msgFiles("netmail/")) EXPECT_NE(m.to, "AreaFix") << "kill:" << n;
        EXPECT_TRUE(connected("ECHO1", kLinkA)) << "kill:" << n;
        EXPECT_FALSE(connected("ECHO3", kLinkA)) << "kill:" << n;
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "kill:" << n << "\n" << killed.output << again.output;
            return;
        }
    }
    EXPECT_TRUE(finishedUnkilled) << "the kill points did not reach the end of a run";
}

}  // namespace
