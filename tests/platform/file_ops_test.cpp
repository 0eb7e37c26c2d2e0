/*
 * Exercises renames, exclusive creation, atomic replacement, file status, the File handle,
 * semaphore files and batched syncs on real files. Each test works in a temporary directory of its
 * own, and many check what is left on disk as well as the returned result. Errors are compared as
 * errno values, taken from errno itself, from a File's error() or from a Status. The atomic
 * replacement tests count directory entries to notice a temporary that was not removed.
 */
#include "platform/file_ops.h"
#include "platform/directory.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

TEST(RenameNoReplace, RefusesAnExistingTarget) {
    TempDir tmp;
    tmp.write("12.msg", "new");
    tmp.write("13.msg", "old");
    // Cleared first, so the EEXIST below can only come from the refused rename.
    errno = 0;
    EXPECT_FALSE(renameNoReplace(tmp.file("12.msg"), tmp.file("13.msg")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(tmp.read("12.msg"), "new");
    EXPECT_EQ(tmp.read("13.msg"), "old");

    // The same source moves once the target name is free, which shows that only the existing
    // 13.msg stood in the way.
    EXPECT_TRUE(renameNoReplace(tmp.file("12.msg"), tmp.file("14.msg")));
    EXPECT_EQ(tmp.read("14.msg"), "new");
    EXPECT_FALSE(isRegularFile(tmp.file("12.msg")));
}

TEST(RenameNoReplace, SecondRejectedPacketKeepsTheFirst) {
    TempDir tmp;
    tmp.write("x.pkt", "first");
    EXPECT_TRUE(renameAppend(tmp.file("x.pkt"), ".error"));
    tmp.write("x.pkt", "second");
    // Both renames aim at x.pkt.error. The name is taken by now, so the second packet has to stay
    // under its own name.
    EXPECT_FALSE(renameAppend(tmp.file("x.pkt"), ".error"));
    EXPECT_EQ(tmp.read("x.pkt.error"), "first");
    EXPECT_EQ(tmp.read("x.pkt"), "second");
}

TEST(RenameReplacing, ReplacesOnPurpose) {
    TempDir tmp;
    tmp.write("msghdr.!!!", "sorted");
    tmp.write("msghdr.bbs", "unsorted");
    EXPECT_TRUE(renameReplacing(tmp.file("msghdr.!!!"), tmp.file("msghdr.bbs")));
    EXPECT_EQ(tmp.read("msghdr.bbs"), "sorted");
}

TEST(ExclusiveCreate, FailsWhenTheFileExists) {
    TempDir tmp;
    File first = createExclusive(tmp.file("0000fffc.bsy"));
    ASSERT_TRUE(first);
    File second = createExclusive(tmp.file("0000fffc.bsy"));
    EXPECT_FALSE(second);
    // The File that failed to open still carries the error of its open.
    EXPECT_EQ(second.error(), EEXIST);
}

TEST(AtomicReplace, WritesTheNewContent) {
    TempDir tmp;
    tmp.write("tolvo.cfg", "old");
    const Status written = replaceFileAtomic(tmp.file("tolvo.cfg"), "new content", kSecretFileMode);
    EXPECT_TRUE(written.ok());
    EXPECT_EQ(written.errorNumber(), 0);
    EXPECT_EQ(tmp.read("tolvo.cfg"), "new content");
    struct stat st {};
    ASSERT_EQ(stat(tmp.file("tolvo.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);  // a secret file is never readable by others
    // Only tolvo.cfg may remain; a second entry would be the temporary.
    EXPECT_EQ(listDirectory(tmp.path()).size(), 1u);
}

TEST(AtomicReplace, FailedWriteLeavesTheOldFile) {
    TempDir tmp;
    tmp.write("tolvo32.dup", "old keys");
    // A file size limit makes the write fail with EFBIG, as a full disk would.
    int code = inChild([&] {
        // A write beyond the size limit raises SIGXFSZ, which ends the process by default; once it
        // is ignored, the write fails with EFBIG instead. The limit and the signal setting both
        // apply to a whole process, so they are made in a child and the test process keeps its
        // own.
        signal(SIGXFSZ, SIG_IGN);
        // The limit is 100 bytes and the new content 1000, so the temporary cannot be written in
        // full.
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        const Status written = replaceFileAtomic(tmp.file("tolvo32.dup"), std::string(1000, 'k'));
        // The child's answer is 0 for the expected EFBIG, 1 if the replacement succeeded and 2 for
        // another error.
        return written ? 1 : (written.errorNumber() == EFBIG ? 0 : 2);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(tmp.read("tolvo32.dup"), "old keys");
    EXPECT_EQ(listDirectory(tmp.path()).size(), 1u) << "temporary file left behind";
}

TEST(AtomicReplace, TemporaryThatCannotBeCreatedIsReported) {
    TempDir tmp;
    const Status written = replaceFileAtomic(tmp.file("missing/tolvo.cfg"), "x");
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(written.errorNumber(), ENOENT);
    // The status names the file the caller asked for, not the temporary that could not be made.
    EXPECT_EQ(written.path(), tmp.file("missing/tolvo.cfg"));
}

TEST(AtomicReplace, UncommittedWriterDiscardsItsTemporary) {
    TempDir tmp;
    tmp.write("tolvo.pck", "old");
    {
        // No commit follows the write, so the destructor at the end of this block has to drop the
        // temporary. That is why the directory is checked only after the block.
        AtomicFile out;
        ASSERT_TRUE(out.open(tmp.file("tolvo.pck")));
        ASSERT_TRUE(out.write("half", 4));
    }
    EXPECT_EQ(tmp.read("tolvo.pck"), "old");
    EXPECT_EQ(listDirectory(tmp.path()).size(), 1u);
}

TEST(FileStatus, RegularFileAndSizes) {
    TempDir tmp;
    tmp.write("a.pkt", "12345");
    ASSERT_EQ(symlink(tmp.file("a.pkt").c_str(), tmp.file("link.pkt").c_str()), 0);
    EXPECT_TRUE(isRegularFile(tmp.file("a.pkt")));
    EXPECT_FALSE(isRegularFile(tmp.file("link.pkt")));  // a link is not a plain file
    EXPECT_FALSE(isRegularFile(tmp.path()));
    EXPECT_FALSE(isRegularFile(tmp.file("none")));
    EXPECT_EQ(fileSize(tmp.file("a.pkt")), 5);
    EXPECT_EQ(fileSize(tmp.file("none")), -1);
    File f = File::opened(tmp.file("a.pkt"), kOpenRead);
    EXPECT_EQ(openFileSize(f), 5);
    // An invalid descriptor counts as size 0 here, whereas fileSize answers -1 for a missing name.
    EXPECT_EQ(openFileSize(-1), 0);
    EXPECT_EQ(openForReadWriteError(tmp.file("a.pkt")), 0);
    EXPECT_EQ(openForReadWriteError(tmp.file("none")), ENOENT);
    // A directory cannot be opened for writing, so the system's EISDIR is expected.
    EXPECT_EQ(openForReadWriteError(tmp.path()), EISDIR);
}

TEST(FileHandle, ShortReadIsNotAnError) {
    TempDir tmp;
    tmp.write("h", "abc");
    File f = File::opened(tmp.file("h"), kOpenRead);
    char buf[8];
    // Eight bytes are asked for and three exist. The result is false with error 0, which lets
    // callers tell the end of the file from a failed read.
    EXPECT_FALSE(f.readFully(buf, sizeof buf));
    EXPECT_EQ(f.error(), 0);
    // The offset is given with the call, so it does not matter that the read above reached the
    // end: two bytes from offset 1 of "abc" are "bc".
    EXPECT_TRUE(f.readFullyAt(buf, 2, 1));
    EXPECT_EQ(std::string(buf, 2), "bc");
    EXPECT_FALSE(f.writeFully("x", 1));  // read-only
    EXPECT_EQ(f.error(), EBADF);
}

TEST(FileHandle, AppendTruncateAndPositionalWrites) {
    TempDir tmp;
    File f = File::opened(tmp.file("log"), kOpenWrite | kOpenCreate | kOpenAppend);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f.writeFully("one\n", 4));
    EXPECT_TRUE(f.writeFully("two\n", 4));
    EXPECT_TRUE(f.close());
    EXPECT_EQ(tmp.read("log"), "one\ntwo\n");

    File g = File::opened(tmp.file("log"), kOpenReadWrite);
    // Writing three bytes at offset 0 turns the eight bytes into "ONE\ntwo\n", and cutting to six
    // leaves "ONE\ntw".
    EXPECT_TRUE(g.writeFullyAt("ONE", 3, 0));
    EXPECT_TRUE(g.truncate(6));
    EXPECT_EQ(g.size(), 6);
    EXPECT_EQ(g.seek(0, SEEK_END), 6);
    EXPECT_TRUE(g.close());
    EXPECT_EQ(tmp.read("log"), "ONE\ntw");
}

// Names others can create: only a plain file opens, at once; a FIFO nobody writes to does not hold the open, and a
// link is not followed (its target stays closed).
TEST(FileHandle, RegularOnlyOpensNothingButAPlainFile) {
    TempDir tmp;
    tmp.write("plain", "abc");
    // No process opens the other end, so an ordinary blocking open of this FIFO would hang the
    // test.
    ASSERT_EQ(::mkfifo(tmp.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink(tmp.file("plain").c_str(), tmp.file("link").c_str()), 0);
    ASSERT_EQ(::mkdir(tmp.file("dir").c_str(), 0755), 0);
    struct Case {
        const char* name;
        unsigned flags;
        bool opens;
    };
    for (const Case& c :
         {Case{"plain", kOpenRead, true}, Case{"plain", kOpenReadWrite, true}, Case{"fifo", kOpenRead, false},
          Case{"fifo", kOpenWrite, false}, Case{"link", kOpenRead, false}, Case{"link", kOpenWrite, false},
          Case{"dir", kOpenRead, false}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.flags));
        File file = File::opened(tmp.file(c.name), c.flags | kOpenRegularOnly);
        EXPECT_EQ(file.isOpen(), c.opens);
        // For a name that opens, the first half settles it; a refused one must also give an error
        // number.
        EXPECT_TRUE(c.opens || file.error() != 0);
    }
    char buffer[4] = {};
    File plain = File::opened(tmp.file("plain"), kOpenRead | kOpenRegularOnly);
    EXPECT_EQ(plain.read(buffer, sizeof buffer), 3);  // a plain file reads to its end as without the flag
}

TEST(Semaphores, TextFileAndTouch) {
    TempDir tmp;
    EXPECT_TRUE(writeTextFile(tmp.path(), "fdrescan.now", ""));
    EXPECT_EQ(fileSize(tmp.file("fdrescan.now")), 0);
    // The directory may be given with or without its trailing slash; the call above passes it
    // without.
    EXPECT_TRUE(writeTextFile(tmp.path() + "/", "mail.now", "Mail"));
    EXPECT_EQ(tmp.read("mail.now"), "Mail");
    EXPECT_FALSE(writeTextFile(tmp.file("missing"), "x.now", ""));

    tmp.write("mbunlock.now", "");
    // The file gets an old time first. Otherwise its creation and the touch could fall in the same
    // second, and the comparison of tv_sec below would fail.
    timespec old[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, tmp.file("mbunlock.now").c_str(), old, 0), 0);
    auto before = fileModifiedTime(tmp.file("mbunlock.now"));
    ASSERT_TRUE(before);
    EXPECT_TRUE(touchFile(tmp.file("mbunlock.now")));
    auto after = fileModifiedTime(tmp.file("mbunlock.now"));
    ASSERT_TRUE(after);
    EXPECT_NE(before->tv_sec, after->tv_sec);
    EXPECT_TRUE(touchFile(tmp.file("new.now")));  // created when missing
    EXPECT_TRUE(isRegularFile(tmp.file("new.now")));
}

TEST(FileSyncs, OpenFilesAreFlushedWithTheirFileSystem) {
    TempDir tmp;
    tmp.write("a", "data");
    File file = File::opened(tmp.file("a"), kOpenReadWrite);
    ASSERT_TRUE(file);
    EXPECT_TRUE(syncFileData(file));  // direct outside a batch
    {
        // In a batch the work waits for the flush, so the file can be closed between the request
        // and the sync.
        FileSyncs syncs(SyncTiming::batched);
        EXPECT_TRUE(syncs.fileData(file));
        EXPECT_TRUE(syncs.fileData(tmp.file("a")));  // the same file, noted once
        EXPECT_TRUE(file.close());                   // the batch holds its own descriptor
        EXPECT_TRUE(syncs.flush());
    }
    File closed;
    EXPECT_FALSE(syncFileData(closed));
    // With immediate timing a closed file fails in the call itself; in the batch below the call
    // succeeds and the failure comes out at the flush.
    FileSyncs now(SyncTiming::now);
    EXPECT_FALSE(now.fileData(closed));
    FileSyncs syncs(SyncTiming::batched);
    EXPECT_TRUE(syncs.fileData(closed));  // noted as failed: the flush reports it
    EXPECT_FALSE(syncs.flush());
    EXPECT_TRUE(syncs.flush());  // a flush starts a new batch
}
