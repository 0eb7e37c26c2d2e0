// Files staged with a request's answer: the journal line that names them, and the rename at the commit or its
// roll-forward, which must be right however often it is repeated and whatever happened to the target since.
#include <gtest/gtest.h>

#include <unistd.h>

#include "msgbase/msg/staged_file.h"
#include "support/temp_dir.h"

namespace {

TEST(StagedFile, JournalLineRoundTripsAndDamageIsRefused) {
    const FileIdentity id{12345, 1700000000, 999999999, 4096};
    for (const StagedFile& s : {StagedFile{"/sys/tolvo.nod.rqw", "/sys/tolvo.nod", id},
                                StagedFile{"/out dir/0000abcd.rqw", "/out dir/0000abcd.QQQ", std::nullopt}}) {
        StagedFile back;
        ASSERT_TRUE(decodeStagedFile(encodeStagedFile(s), back)) << s.from;
        EXPECT_EQ(back.from, s.from);
        EXPECT_EQ(back.to, s.to);
        EXPECT_EQ(back.target, s.target);
    }
    StagedFile out;
    for (const char* bad :
         {"", "R", "R 1 1 1 1 1", "T 0 1 1 1 1 a", "R 0 0 0 0 0 5 short", "R 0 0 0 0 0 0 ab", "R 0 0 0 0 0 2 ab"})
        EXPECT_FALSE(decodeStagedFile(bad, out)) << bad;
}

TEST(StagedFile, RenameHappensOnceAndOnlyOverTheFileItWasMadeFrom) {
    struct Case {
        const char* what;
        bool targetBefore;         // the real file exists when the working one is made
        bool changedSince;         // another program saved the real file after that
        const char* finalContent;  // of the real file once applied
    };
    const Case cases[] = {
        {"new file", false, false, "new"},
        {"replaced", true, false, "new"},
        {"saved since by another program", true, true, "theirs"},
        {"made since by another program", false, true, "theirs"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.targetBefore) dir.write("real", "old");
        dir.write("work", "new");
        const StagedFile s{dir.file("work"), dir.file("real"), fileIdentity(dir.file("real"))};
        if (c.changedSince) {
            dir.write("other", "theirs");
            ASSERT_TRUE(renameReplacing(dir.file("other"), dir.file("real")));
        }
        // Again, as after a stop between the rename and the journal's removal.
        for (int time = 0; time < 2; ++time) EXPECT_EQ(applyStagedFile(s), StagedResult::done) << c.what;
        EXPECT_EQ(dir.read("real"), c.finalContent) << c.what;
        EXPECT_NE(::access(dir.file("work").c_str(), F_OK), 0) << c.what << ": the working file is gone";
    }
}

}  // namespace
