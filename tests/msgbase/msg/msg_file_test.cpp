/*
 * Puts files of known bytes into a temporary directory and checks what readMsgFile accepts, cuts
 * or refuses, then checks what createMsgFile leaves on disk when it succeeds or fails. The reading
 * tests take their input from rawMsg, not from createMsgFile, so an error shared by reader and
 * writer cannot cancel out. A refused read must leave the file as it was, and a failed write must
 * leave neither a partial file nor a changed older one.
 */
#include "netmail_test_base.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>

#include "msgbase/msg/msg_file.h"

namespace {

TEST(MsgFile, BadFilesAreRefusedAndLeftAsTheyAre) {
    TempDir dir;
    MessageRecord m(45);
    struct Case {
        const char* name;
        std::string bytes;
        MsgReadStatus status;
    };
    // The stored header is 190 bytes, so cutting to 189 gives the longest file that is still too
    // short.
    const std::string header = rawMsg("A", "B", "S", "01 Jan 24  00:00:00", 0, "");
    const Case cases[] = {
        {"short", header.substr(0, 189), MsgReadStatus::shortHeader},
        {"empty", "", MsgReadStatus::shortHeader},
        {"large", header + std::string(45 * 1024 + 1, 'x'), MsgReadStatus::tooLarge},
    };
    for (const Case& c : cases) {
        dir.write(c.name, c.bytes);
        EXPECT_EQ(readMsgFile(dir.file(c.name), m).status, c.status) << c.name;
        EXPECT_EQ(dir.read(c.name), c.bytes) << c.name;
    }
    EXPECT_EQ(readMsgFile(dir.file("missing"), m).status, MsgReadStatus::cannotOpen);
}

TEST(MsgFile, TextEndsAtItsNulOrTheFileEndAndIsCutToTheLimit) {
    TempDir dir;
    MessageRecord m(45);
    // rawMsg ends the text with a NUL. Removing it leaves the end of the file as the only end of
    // the text.
    std::string noNul = rawMsg("A", "B", "S", "01 Jan 24  00:00:00", 0, "no terminator");
    noNul.pop_back();
    dir.write("1.msg", noNul);
    ASSERT_EQ(readMsgFile(dir.file("1.msg"), m).status, MsgReadStatus::ok);
    EXPECT_EQ(m.text, "no terminator");

    // The explicit length of 12 keeps the embedded NUL, since a plain literal would stop at
    // "first".
    dir.write("2.msg", rawMsg("A", "B", "S", "01 Jan 24  00:00:00", 0, std::string("first\0second", 12)));
    ASSERT_EQ(readMsgFile(dir.file("2.msg"), m).status, MsgReadStatus::ok);
    EXPECT_EQ(m.text, "first");

    // Exactly the buffer: allowed, but cut to leave room for kludges.
    std::string full = rawMsg("A", "B", "S", "01 Jan 24  00:00:00", 0, std::string(45 * 1024 - 1, 'x'));
    // The 46079 characters and their NUL make exactly 46080 bytes, which is 45 * 1024. The read
    // succeeds but keeps 43 * 1024 = 44032 of them and reports the cut through textCut.
    dir.write("3.msg", full);
    MsgReadResult result = readMsgFile(dir.file("3.msg"), m);
    ASSERT_EQ(result.status, MsgReadStatus::ok);
    EXPECT_TRUE(result.textCut);
    EXPECT_EQ(m.text.size(), 43u * 1024);
}

TEST(MsgFile, NamesWithoutTerminatorAreCut) {
    TempDir dir;
    std::string bytes = rawMsg("", "", "", "", 0, "x");
    // The first 164 bytes are the sender (36), receiver (36), subject (72) and date (20). With no
    // NUL in them, each field gives up its last byte, hence 35, 71 and 19 characters.
    std::fill(bytes.begin(), bytes.begin() + 164, 'N');
    dir.write("1.msg", bytes);
    MessageRecord m(45);
    MsgReadResult result = readMsgFile(dir.file("1.msg"), m);
    ASSERT_EQ(result.status, MsgReadStatus::ok);
    EXPECT_EQ(m.fromName.size(), 35u);
    EXPECT_EQ(m.subject.size(), 71u);
    EXPECT_EQ(m.dateText.size(), 19u);
    EXPECT_FALSE(result.dateOk);
    EXPECT_EQ(m.year, 1980);
}

TEST(MsgFile, ExistingNameIsNeverOverwritten) {
    TempDir dir;
    dir.write("1.msg", "keep");
    MessageRecord m(45);
    EXPECT_EQ(createMsgFile(dir.file("1.msg"), msgHeaderFromRecord(m), "text", false), MsgWriteStatus::exists);
    EXPECT_EQ(dir.read("1.msg"), "keep");
}

TEST(MsgFile, PartialWriteLeavesNoFile) {
    TempDir dir;
    const std::string path = dir.file("1.msg");
    // The file size limit holds for a whole process, so it is set in a child. With SIGXFSZ
    // ignored, a write past 100 bytes returns an error instead of ending the child, and the
    // 190-byte header alone passes that limit.
    int code = inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        MessageRecord m(45);
        return createMsgFile(path, msgHeaderFromRecord(m), "text", false) == MsgWriteStatus::writeFailed ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    struct stat status {};
    EXPECT_NE(stat(path.c_str(), &status), 0);
}

TEST(MsgFile, ReadOnlyWriteHasNoWriteBits) {
    TempDir dir;
    MessageRecord m(45);
    ASSERT_EQ(createMsgFile(dir.file("1.msg"), msgHeaderFromRecord(m), "", true), MsgWriteStatus::ok);
    struct stat status {};
    ASSERT_EQ(stat(dir.file("1.msg").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0444u);
}

}  // namespace
