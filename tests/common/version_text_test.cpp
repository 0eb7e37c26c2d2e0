/*
 * Checks the version texts of the three programs. The program kind is state shared by the whole
 * process, so setProgramKind has to run before the texts are read, and the long text, the
 * identifier and the tear line follow it.
 */
#include <gtest/gtest.h>

#include "common/run/version_text.h"

TEST(VersionText, TextsPerProgram) {
    struct Case {
        ProgramKind kind;
        const char* longText;
        const char* id;
    };
    const Case cases[] = {
        {ProgramKind::tosser, "Tolvo-W64-2.1.9.1-Beta20230216", "Tolvo-W64 2.1.9.1-B20230216"},
        {ProgramKind::tools, "Tolkit-W64-2.1.9.1-Beta20230216", "Tolkit-W64 2.1.9.1-B20230216"},
        {ProgramKind::setup, "Tolconf-W64-2.1.9.1-Beta20230216", "Tolconf-W64 2.1.9.1-B20230216"},
    };
    for (const Case& c : cases) {
        setProgramKind(c.kind);
        EXPECT_EQ(versionLong(), c.longText);
        EXPECT_EQ(programId(), c.id);
        EXPECT_EQ(tearLineText(), std::string("--- ") + c.id + "\r");
    }
    // The loop ends on the setup program, so the kind is set again before further texts are read.
    setProgramKind(ProgramKind::tosser);
    EXPECT_EQ(versionNumber(), "2.1.9.1");
    EXPECT_EQ(versionShort(), "2.1.9.1-B20230216");
    // One of the 42 bytes is needed for the terminator.
    EXPECT_LE(versionShort().size(), 41u);  // the stored fields hold 42 bytes
    EXPECT_LE(versionLong().size(), 81u);
}
