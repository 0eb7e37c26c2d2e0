/*
 * Checks how an archive's type is told from its content. Hand-made byte strings go straight to
 * detectArchiveBytes() and cover signatures, their offsets and the least length needed; files on
 * disk go through detectArchiveType(), which also has to cope with paths it can't read. The last
 * test lets real archivers write the files, so the hand-made signatures are checked against real
 * output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outbound_fixture.h"
#include "platform/process.h"
#include "transport/bundles/archive_type.h"

namespace {

ArchiverType detect(std::vector<uint8_t> bytes) { return detectArchiveBytes(bytes); }

// Fills up with spaces to the given size, so a row can test a length as well as a signature. A
// size below the head's would cut it off.
std::vector<uint8_t> padded(std::vector<uint8_t> head, size_t size) {
    head.resize(size, 0x20);
    return head;
}

TEST(ArchiveType, SignaturesInOrder) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        ArchiverType expected;
    };
    // The ZOO signature sits at offsets 20 to 23, behind the three letters.
    std::vector<uint8_t> zoo = padded({'Z', 'O', 'O'}, 29);
    zoo[20] = 0xDC, zoo[21] = 0xA7, zoo[22] = 0xC4, zoo[23] = 0xFD;
    // Starts with PK but goes on with 03 05, not the 03 04 of a zip, so detection must not stop at
    // the letters and has to find the ZOO signature further on.
    std::vector<uint8_t> pkWithZoo = zoo;
    pkWithZoo[0] = 'P', pkWithZoo[1] = 'K', pkWithZoo[2] = 0x03, pkWithZoo[3] = 0x05;
    // No head at all: a jar is known by the six bytes at offsets 14 to 19.
    std::vector<uint8_t> jar = padded({}, 29);
    jar[14] = 0x1A, jar[15] = 0x4A, jar[16] = 0x61, jar[17] = 0x72, jar[18] = 0x1B, jar[19] = 0x00;
    // Bytes 0 to 23 hold the whole signature, yet one more byte is required.
    std::vector<uint8_t> zooTooShort(zoo.begin(), zoo.begin() + 24);

    // Bytes that match nothing give Unknown, while fewer than two bytes give Unreadable. ARC needs
    // the full 29 bytes: the same header is found at 29 and not at 28.
    const Case cases[] = {
        {"rar", padded({'R', 'a', 'r', '!', 0x1A, 0x07, 0x00}, 20), kArchiverRar},
        {"jar", jar, kArchiverJar},
        {"uc2", {'U', 'C', '2', 0x1A, 0}, kArchiverUc2},
        {"zip", {'P', 'K', 0x03, 0x04, 0}, kArchiverZip},
        {"zip of 4 bytes is too short", {'P', 'K', 0x03, 0x04}, kArchiverZip},
        {"zip needs 03 04", padded({'P', 'K', 0x03, 0x05}, 29), kArchiverUnknown},
        {"PK 03 05 with the ZOO signature", pkWithZoo, kArchiverZoo},
        {"sqz", {'H', 'L', 'S', 'Q', 0}, kArchiverSqz},
        {"zoo", zoo, kArchiverZoo},
        {"zoo signature needs 25 bytes", zooTooShort, kArchiverUnknown},
        {"lzh", padded({0x20, 0x00, '-', 'l', 'h', '5', '-'}, 22), kArchiverLzh},
        {"arj", {0x60, 0xEA, 0, 0}, kArchiverArj},
        {"0x60 without 0xEA", {0x60, 0x00, 0, 0}, kArchiverUnknown},
        {"arc of 29 bytes", padded({0x1A, 0x08}, 29), kArchiverArc},
        {"arc of 28 bytes", padded({0x1A, 0x08}, 28), kArchiverUnknown},
        {"pak", padded({0x1A, 0x0C}, 29), kArchiverPak},
        {"0x1A 0x14 is neither", padded({0x1A, 0x14}, 29), kArchiverUnknown},
        {"text", padded({'h', 'e', 'l', 'l', 'o'}, 29), kArchiverUnknown},
        {"one byte", {0x1A}, kArchiverUnreadable},
        {"nothing", {}, kArchiverUnreadable},
    };
    for (const Case& c : cases) EXPECT_EQ(detect(c.bytes), c.expected) << c.what;
}

TEST(ArchiveType, OnlyTheFirst29BytesCount) {
    // An ARC header followed by more data: the longer file is still looked at as 29 bytes.
    EXPECT_EQ(detect(padded({0x1A, 0x08}, 4000)), kArchiverArc);
}

TEST(ArchiveType, FilesThatCannotBeRead) {
    OutboundFixture f;
    EXPECT_EQ(detectArchiveType(f.inbound("missing.mo0")), kArchiverUnreadable);
    EXPECT_EQ(detectArchiveType(f.temp.path()), kArchiverUnreadable);  // a directory
    // One byte is too little to judge, as in the table above.
    f.temp.write("one", "P");
    EXPECT_EQ(detectArchiveType(f.temp.file("one")), kArchiverUnreadable);
}

TEST(ArchiveType, Names) {
    EXPECT_EQ(archiverName(kArchiverArc), "arc");
    EXPECT_EQ(archiverName(kArchiverCustom), "Custom");
    EXPECT_EQ(archiverName(kArchiverJar), "jar");
    // Both failure values share one name, so the name can't tell an unreadable file from an
    // unknown type.
    EXPECT_EQ(archiverName(kArchiverUnreadable), "Unknown");
    EXPECT_EQ(archiverName(kArchiverUnknown), "Unknown");
}

// Archives written by the real programs are recognised from their bytes.
TEST(ArchiveType, ArchivesOfDebianArchivers) {
    OutboundFixture f;
    f.temp.write("a.pkt", packetBytes({2, 5020, 1, 0}, {2, 5020, 999, 0}, std::string(300, 'x')));
    const std::string member = f.temp.file("a.pkt");
    struct Case {
        std::vector<std::string> args;
        std::string archive;
        ArchiverType expected;
    };
    // Zip, arj and arc all write to a ".mo0" name, so the extension gives no hint and the bytes
    // must decide. The 7z format is not among the known types and has to come out as Unknown.
    const Case cases[] = {
        {{"zip", "-j", "-q", f.temp.file("z.mo0"), member}, "z.mo0", kArchiverZip},
        {{"arj", "a", "-e", "-y", f.temp.file("j.mo0"), member}, "j.mo0", kArchiverArj},
        {{"arc", "aw", f.temp.file("c.mo0"), member}, "c.mo0", kArchiverArc},
        {{"7zz", "a", "-tzip", "-bd", f.temp.file("s.zip"), member}, "s.zip", kArchiverZip},
        {{"7zz", "a", "-t7z", "-bd", f.temp.file("s.7z"), member}, "s.7z", kArchiverUnknown},
    };
    for (const Case& c : cases) {
        // A missing archiver fails the test instead of skipping it.
        ASSERT_TRUE(programOnPath(c.args[0])) << c.args[0] << " is missing (install zip arj arc 7zip)";
        const ProcessStatus st = runProgram(c.args, f.temp.path());
        ASSERT_TRUE(st.succeeded()) << c.args[0] << " status " << st.status;
        EXPECT_EQ(detectArchiveType(f.temp.file(c.archive)), c.expected) << c.archive;
    }
}

}  // namespace
