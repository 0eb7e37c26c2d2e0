/*
 * Pins down the text rules for directories and file names that may use either slash, then the
 * questions that need the real file system. The text tests pass literal strings and touch no disk,
 * while the identity tests build files, a hard link and a directory in a TempDir and compare them
 * by what they refer to. Where a path does not exist, samePath and sameFileSystem differ: the
 * first compares the texts, the second answers false.
 */
#include "platform/paths.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

TEST(StoredDirectory, ConversionTable) {
    struct Case {
        const char* stored;
        const char* native;    // storedToNativeDir
        const char* restored;  // nativeToStoredDir of the stored text
    };
    const Case cases[] = {
        {"/srv/ftn/in/", "/srv/ftn/in/", "/srv/ftn/in/"},
        {"/srv/ftn/in", "/srv/ftn/in/", "/srv/ftn/in/"},
        {"\\srv\\ftn\\in\\", "/srv/ftn/in/", "/srv/ftn/in/"},
        {"/srv/ftn\\in", "/srv/ftn/in/", "/srv/ftn/in/"},
        {"/", "/", "/"},
        {"\\", "/", "/"},
        {"a", "a/", "a"},  // the setup rule appends only from two characters on
        {"", "", ""},
    };
    // Both conversions start from the stored text; the second is not fed the result of the first.
    // For "a" they differ: the native form gains a slash, the restored one stays "a".
    for (const Case& c : cases) {
        EXPECT_EQ(storedToNativeDir(c.stored), c.native) << c.stored;
        EXPECT_EQ(nativeToStoredDir(c.stored), c.restored) << c.stored;
    }
}

TEST(StoredDirectory, TerminatorRemovedButNeverTheRoot) {
    EXPECT_EQ(withoutTerminator("/srv/hudson/"), "/srv/hudson");
    EXPECT_EQ(withoutTerminator("/srv/hudson\\"), "/srv/hudson");
    EXPECT_EQ(withoutTerminator("/srv/hudson"), "/srv/hudson");
    // Stripping the slash here would turn the root into an empty path.
    EXPECT_EQ(withoutTerminator("/"), "/");
}

TEST(JoinPath, SeparatorOnlyWhenMissing) {
    EXPECT_EQ(joinPath("/in", "", "a.pkt"), "/in/a.pkt");
    EXPECT_EQ(joinPath("/in/", "", "a.pkt"), "/in/a.pkt");
    // A trailing backslash already counts as a separator, so no slash is added behind it.
    EXPECT_EQ(joinPath("c:\\in\\", "", "a.pkt"), "c:\\in\\a.pkt");
    // A middle argument that is not empty replaces the first directory instead of being appended
    // to it.
    EXPECT_EQ(joinPath("/in/", "/box", "a.pkt"), "/box/a.pkt");
    // With no directory the name stays relative; a slash in front would move it to the root.
    EXPECT_EQ(joinPath("", "", "a.pkt"), "a.pkt");
    EXPECT_EQ(joinPath("/", "a.pkt"), "/a.pkt");
}

TEST(PathParts, BothSeparatorsAccepted) {
    EXPECT_EQ(fileNamePart("/in/sub\\x.pkt"), "x.pkt");
    // The separator stays with the directory, so directory and name put together give the original
    // path again.
    EXPECT_EQ(directoryPart("/in/sub\\x.pkt"), "/in/sub\\");
    EXPECT_EQ(fileNamePart("x.pkt"), "x.pkt");
    EXPECT_EQ(directoryPart("x.pkt"), "");
    EXPECT_EQ(fileNamePart("/in/"), "");
}

TEST(PathParts, BareName) {
    EXPECT_TRUE(isBareName("ftscprod.txt"));
    EXPECT_TRUE(isBareName("ab:c"));  // a colon later on is an ordinary POSIX character
    // One letter and a colon at the start read as a drive, while in "ab:c" the colon comes too
    // late.
    EXPECT_FALSE(isBareName("c:ftscprod.txt"));
    EXPECT_FALSE(isBareName("sub/ftscprod.txt"));
    EXPECT_FALSE(isBareName("sub\\ftscprod.txt"));
    EXPECT_FALSE(isBareName("/etc/ftscprod.txt"));
    EXPECT_TRUE(hasDriveLetter("C:\\FIDO\\"));
    EXPECT_FALSE(hasDriveLetter("1:x"));
}

TEST(PathIdentity, SameFileUnderDifferentNames) {
    TempDir tmp;
    tmp.write("a", "x");
    // A hard link gives one file two names, which a comparison of the texts would miss.
    ASSERT_EQ(link(tmp.file("a").c_str(), tmp.file("b").c_str()), 0);
    // Same content as "a" but a file of its own, so equal bytes must not count as identity.
    tmp.write("c", "x");
    EXPECT_TRUE(samePath(tmp.file("a"), tmp.file("b")));
    EXPECT_TRUE(samePath(tmp.file("a"), tmp.path() + "/./a"));
    EXPECT_FALSE(samePath(tmp.file("a"), tmp.file("c")));
    // Missing paths fall back to comparing the texts.
    EXPECT_TRUE(samePath(tmp.file("none"), tmp.file("none")));
    EXPECT_FALSE(samePath(tmp.file("none"), tmp.file("NONE")));
}

TEST(PathIdentity, SameFileSystemByDevice) {
    TempDir tmp;
    ASSERT_EQ(mkdir(tmp.file("in").c_str(), 0777), 0);
    EXPECT_TRUE(sameFileSystem(tmp.file("in"), tmp.path()));
    // On Linux /proc is a mounted file system with its own device number.
    EXPECT_FALSE(sameFileSystem(tmp.path(), "/proc"));
    EXPECT_FALSE(sameFileSystem(tmp.file("missing"), tmp.path()));
}
