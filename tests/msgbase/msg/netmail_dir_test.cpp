/*
 * Checks how messages are numbered, written, committed, rewritten, moved and read as single files
 * in the netmail directory and its sister directories. A test puts files into a temporary
 * directory, calls the message functions with the fixture's netmail context, and compares file
 * names, bytes and counters afterwards. That context's state remembers numbers between calls, so a
 * test that plays a new run, or wants the directory listed afresh, assigns an empty MsgRunState
 * first. Temporary messages are .tlv files until finishTempMsgs turns them into numbered .msg
 * files; final ones get their .msg name at once.
 */
#include "netmail_test_base.h"

#include <sys/stat.h>

#include "config/records/node_record.h"
#include "msgbase/msg/msg_file.h"
#include "msgbase/msg/msg_files.h"
#include "msgbase/msg/netmail_scan.h"

namespace {

// A number counts from 1 to 65535, with nothing but digits before the extension, whose case does
// not matter. The twenty nines exceed even 64 bits and must not wrap round into a valid number.
TEST(MsgNumbers, OnlyWellShapedNamesCount) {
    EXPECT_EQ(msgNumberOf("12.msg", kMsgExtension), 12u);
    EXPECT_EQ(msgNumberOf("12.MSG", kMsgExtension), 12u);
    EXPECT_EQ(msgNumberOf("65535.msg", kMsgExtension), 65535u);
    for (const char* name : {"0.msg", "00.msg", "abc.msg", "12x.msg", ".msg", "12.msgx", "12.tlv", "65536.msg",
                             "99999999999999999999.msg"})
        EXPECT_FALSE(msgNumberOf(name, kMsgExtension)) << name;
    // Tells a well-formed name beyond the range from a malformed one; msgNumberOf rejects both
    // alike.
    EXPECT_TRUE(msgNumberTooHigh("65536.msg", kMsgExtension));
    EXPECT_FALSE(msgNumberTooHigh("65535.msg", kMsgExtension));
}

// The callback returns false for a number it could not use. From 5 that makes 20 tries: 5 itself,
// the ten numbers 6 to 15, then nine steps of ten from 25 to 105. The result 0 means that none was
// accepted.
TEST(MsgNumbers, RetriesNextTenThenStepsOfTen) {
    std::vector<unsigned> tried;
    EXPECT_EQ(tryMsgNumbers(5,
                            [&](unsigned n) {
                                tried.push_back(n);
                                return false;
                            }),
              0u);
    const std::vector<unsigned> expected{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 25, 35, 45, 55, 65, 75, 85, 95, 105};
    EXPECT_EQ(tried, expected);
    tried.clear();
    // The tries end at 65535, the highest valid number, instead of running past it.
    EXPECT_EQ(tryMsgNumbers(65534,
                            [&](unsigned n) {
                                tried.push_back(n);
                                return false;
                            }),
              0u);
    EXPECT_EQ(tried, (std::vector<unsigned>{65534, 65535}));
}

TEST_F(NetmailTest, FinalNumberFollowsHighestMessageWithGapsAndAnyCase) {
    for (const char* name : {"1.msg", "3.msg", "12.MSG", "0.msg", "abc.msg", "70000.msg", "20.tlv"})
        dir.write(std::string("netmail/") + name, "x");
    // The highest valid name is 12.MSG, so 13 is next. The gap at 2 is not filled, and 0, abc,
    // 70000 and the temporary 20.tlv do not count.
    EXPECT_EQ(writeMsg(netmail, sample(), MsgTarget::netmail, MsgWriteMode::final), 13);
    EXPECT_EQ(dir.read("netmail/12.MSG"), "x");
    EXPECT_EQ(writeMsg(netmail, sample(), MsgTarget::netmail, MsgWriteMode::final), 14);
}

TEST_F(NetmailTest, LastReadRaisesTheFinalNumberButNotTheTemporaryOne) {
    dir.write("netmail/7.msg", "x");
    // A little-endian word: 0x64, 0x00 is 100, so the next final number is 101 although the
    // highest file is 7. The explicit length keeps the zero byte in the string.
    dir.write("netmail/lastread", std::string("\x64\x00", 2));
    EXPECT_EQ(writeMsg(netmail, sample(), MsgTarget::netmail, MsgWriteMode::final), 101);
    EXPECT_EQ(writeMsg(netmail, sample(), MsgTarget::netmail, MsgWriteMode::temporary), 1);
    dir.write("netmail/4.tlv", "x");
    // Without the reset the number remembered from the first temporary message would be used, and
    // 4.tlv would go unnoticed.
    netmail.state = MsgRunState{};
    EXPECT_EQ(writeMsg(netmail, sample(), MsgTarget::netmail, MsgWriteMode::temporary), 5);
}

TEST_F(NetmailTest, FileTakenBySomeoneElseIsNeverOverwritten) {
    EXPECT_EQ(writeMsg(netmail, sample(), MsgTarget::netmail, MsgWriteMode::final), 1);
    dir.write("netmail/2.msg", "other");  // an editor, after this run listed the directory
    // The run remembers 1 as its highest number, tries 2, finds the file there and goes on to 3.
    EXPECT_EQ(writeMsg(netmail, sample(), MsgTarget::netmail, MsgWriteMode::final), 3);
    EXPECT_EQ(dir.read("netmail/2.msg"), "other");
}

TEST_F(NetmailTest, TemporaryMessagesBecomeFinalOnlyAtCommit) {
    dir.write("netmail/4.msg", "x");
    // Temporary files are numbered from 1 in each directory, regardless of the .msg files already
    // there.
    EXPECT_EQ(writeMsg(netmail, sample("first"), MsgTarget::netmail, MsgWriteMode::temporary), 1);
    EXPECT_EQ(writeMsg(netmail, sample("second"), MsgTarget::netmail, MsgWriteMode::temporary), 2);
    EXPECT_EQ(writeMsg(netmail, sample("mine"), MsgTarget::personal, MsgWriteMode::temporary), 1);
    EXPECT_EQ(names("netmail"), (std::vector<std::string>{"1.tlv", "2.tlv", "4.msg"}));
    // Counters move only at the commit, so a run that stops earlier has counted nothing.
    EXPECT_EQ(run.state.counters.netmail.total, 0);

    dir.write("netmail/5.msg", "other");  // appears before the commit
    // Final numbers are chosen now: 4 is the highest listed, 5 has been taken meanwhile, so the
    // two messages become 6 and 7 in the order they were written.
    EXPECT_TRUE(finishTempMsgs(netmail));
    EXPECT_EQ(names("netmail"), (std::vector<std::string>{"4.msg", "5.msg", "6.msg", "7.msg"}));
    EXPECT_EQ(names("pers"), (std::vector<std::string>{"1.msg"}));
    EXPECT_EQ(dir.read("netmail/5.msg"), "other");
    // The subject field starts at byte 72 of the message header.
    EXPECT_EQ(dir.read("netmail/6.msg").substr(72, 5), std::string("first"));
    EXPECT_EQ(dir.read("netmail/7.msg").substr(72, 6), std::string("second"));
    EXPECT_EQ(run.state.counters.netmail.total, 2);
    EXPECT_EQ(run.state.counters.personal.total, 1);

    EXPECT_TRUE(finishTempMsgs(netmail));  // nothing left to do
    EXPECT_EQ(names("netmail").size(), 4u);
}

TEST_F(NetmailTest, RunStoppedBeforeCommitLeavesNoNetmailAndTheNextRunClearsItsTemporaries) {
    dir.write("netmail/3.msg", rawMsg("A", "B", "S", "01 Jan 24  00:00:00", kAttrLocal, "keep"));
    // Written in a child, so this process's state knows nothing of the temporaries, just like a
    // later run.
    int code = inChild([&] {
        const bool written = writeMsg(netmail, sample(), MsgTarget::netmail, MsgWriteMode::temporary) > 0 &&
                             writeMsg(netmail, sample(), MsgTarget::personal, MsgWriteMode::temporary) > 0;
        return written ? 0 : 1;  // ends without finishTempMsgs, as a failed run does
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(names("netmail"), (std::vector<std::string>{"1.tlv", "3.msg"}));

    netmail.state = MsgRunState{};  // the next run
    NetmailScanHooks hooks;
    // The scan is what removes the leftovers, in the personal directory as well. The commit after
    // it must find nothing to turn into a message, or mail of the failed run would appear after
    // all.
    scanNetmailDirectory(netmail, NetmailRequests::answer, hooks);
    EXPECT_EQ(names("netmail"), (std::vector<std::string>{"3.msg"}));
    EXPECT_TRUE(names("pers").empty());
    EXPECT_TRUE(finishTempMsgs(netmail));
    EXPECT_EQ(names("netmail"), (std::vector<std::string>{"3.msg"}));
}

TEST_F(NetmailTest, ReceivedFileAttachBecomesOneMessagePerFile) {
    const std::string inbound = dir.file("inbound") + "/";
    MessageRecord m = sample("A.ZIP  B.ZIP", kAttrFileAttached);
    // Two spaces between the names still give two files, not an empty third one. The result is the
    // number of the last message written.
    EXPECT_EQ(writeMsg(netmail, m, MsgTarget::netmail, MsgWriteMode::final), 2);
    MessageRecord back(45);
    ASSERT_EQ(readMsgFile(dir.file("netmail/1.msg"), back).status, MsgReadStatus::ok);
    EXPECT_EQ(back.subject.view(), inbound + "A.ZIP");
    ASSERT_EQ(readMsgFile(dir.file("netmail/2.msg"), back).status, MsgReadStatus::ok);
    EXPECT_EQ(back.subject.view(), inbound + "B.ZIP");
    EXPECT_EQ(back.text, m.text);

    // A subject with a path is one file already.
    MessageRecord withPath = sample("/srv/files/A.ZIP B.ZIP", kAttrFileAttached);
    EXPECT_EQ(writeMsg(netmail, withPath, MsgTarget::netmail, MsgWriteMode::final), 3);
    ASSERT_EQ(readMsgFile(dir.file("netmail/3.msg"), back).status, MsgReadStatus::ok);
    EXPECT_EQ(back.subject.view(), "/srv/files/A.ZIP B.ZIP");

    // At most nine files; sent echomail takes only the first and reports no number.
    MessageRecord many = sample("1 2 3 4 5 6 7 8 9 10 11", kAttrFileAttached);
    // Eleven names give nine messages, numbered 4 to 12 behind the three already written.
    EXPECT_EQ(writeMsg(netmail, many, MsgTarget::netmail, MsgWriteMode::final), 12);
    // Here -1 does not mean that nothing was written: 1.msg exists afterwards.
    EXPECT_EQ(writeMsg(netmail, many, MsgTarget::sentEcho, MsgWriteMode::final), -1);
    EXPECT_EQ(names("echo"), (std::vector<std::string>{"1.msg"}));
}

TEST_F(NetmailTest, UnsetTargetDirectoryWritesNothing) {
    // An empty path means there is no such directory to write to.
    run.config.persMailPath[0] = '\0';
    EXPECT_EQ(writeMsg(netmail, sample(), MsgTarget::personal, MsgWriteMode::final), -1);
}

TEST_F(NetmailTest, AttributeRewriteChangesOnlyTheAttributeWord) {
    const std::string original = rawMsg("A", "B", "S", "01 Jan 24  00:00:00", kAttrLocal, "text");
    dir.write("netmail/9.MSG", original);
    ASSERT_EQ(setMsgAttributes(netmail, kAttrLocal | kAttrSent, entry("netmail", "9.MSG", 9)), 0);
    std::string expected = original;
    // Only the low byte at 186 needs patching, because the original already carries kAttrLocal.
    // Comparing the whole file then shows that no other byte changed.
    expected[186] = static_cast<char>(kAttrLocal | kAttrSent);
    EXPECT_EQ(dir.read("netmail/9.MSG"), expected);  // no sent directory: stays
    EXPECT_EQ(run.state.counters.netmailDirChanged, 1);

    // 100 bytes end before the attribute word at 186. Writing there anyway would lengthen the
    // file, so the call has to fail and leave it as it is.
    dir.write("netmail/8.msg", original.substr(0, 100));
    EXPECT_EQ(setMsgAttributes(netmail, kAttrSent, entry("netmail", "8.msg", 8)), -1);
    EXPECT_EQ(dir.read("netmail/8.msg"), original.substr(0, 100));
    // A missing file is an error and must not be created by the attempt to update it.
    EXPECT_EQ(setMsgAttributes(netmail, kAttrSent, entry("netmail", "7.msg", 7)), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("netmail/7.msg")));
}

TEST_F(NetmailTest, SentAndReceivedMovesTakeTheNextFreeNumber) {
    useSentAndReceived();
    dir.write("rcvd/1.msg", "old");
    dir.write("rcvd/2.MSG", "old");
    const std::string msg = rawMsg("A", "B", "S", "01 Jan 24  00:00:00", 0, "text");
    for (int n = 1; n <= 3; ++n) dir.write("netmail/" + std::to_string(n) + ".msg", msg);

    // 2.MSG counts despite its upper case, so the message arrives as 3.msg.
    ASSERT_EQ(setMsgAttributes(netmail, kAttrReceived, entry("netmail", "1.msg", 1)), 0);
    EXPECT_EQ(names("rcvd"), (std::vector<std::string>{"1.msg", "2.MSG", "3.msg"}));
    dir.write("rcvd/4.msg", "other");  // the run's remembered number is now behind
    // The remembered number is 3, so 4 is tried first, found taken, and 5 is used; highestReceived
    // then follows to 5.
    ASSERT_EQ(setMsgAttributes(netmail, kAttrReceived, entry("netmail", "2.msg", 2)), 0);
    EXPECT_EQ(names("rcvd"), (std::vector<std::string>{"1.msg", "2.MSG", "3.msg", "4.msg", "5.msg"}));
    EXPECT_EQ(dir.read("rcvd/4.msg"), "other");
    EXPECT_EQ(netmail.state.highestReceived, 5u);

    // The sent directory has a numbering of its own and starts at 1. The moved file carries the
    // new attribute word.
    ASSERT_EQ(setMsgAttributes(netmail, kAttrSent, entry("netmail", "3.msg", 3)), 0);
    EXPECT_EQ(names("sent"), (std::vector<std::string>{"1.msg"}));
    EXPECT_TRUE(names("netmail").empty());
    EXPECT_EQ(wordAt(dir.read("sent/1.msg"), 186), kAttrSent);
}

TEST_F(NetmailTest, ReadOnlyMessageIsNeitherUpdatedNorMovedNorKilled) {
    useSentAndReceived();
    run.config.mailOptions |= 0x8000;  // kill empty netmail
    // Empty and already sent, so without the write protection the scan would have grounds to kill
    // or move it. The update, the direct move and the scan are each tried in turn.
    MessageRecord m = sample("", kAttrSent);
    m.text = "";
    ASSERT_EQ(writeMsg(netmail, m, MsgTarget::netmail, MsgWriteMode::finalReadOnly), 1);
    const std::string before = dir.read("netmail/1.msg");
    EXPECT_EQ(setMsgAttributes(netmail, kAttrReceived, entry("netmail", "1.msg", 1)), -1);
    moveMsgTo(netmail, dir.file("netmail/1.msg"), dir.file("sent") + "/");
    NetmailScanHooks hooks;
    scanNetmailDirectory(netmail, NetmailRequests::answer, hooks);
    EXPECT_EQ(names("netmail"), (std::vector<std::string>{"1.msg"}));
    EXPECT_EQ(dir.read("netmail/1.msg"), before);
    EXPECT_TRUE(names("sent").empty());
}

TEST_F(NetmailTest, ReadCompletesAddressesFromKludgesAndRefusesBadFiles) {
    // INTL names the destination first and then the origin, both without points. TOPT supplies the
    // destination's point 4; with no FMPT line the origin's point stays 0.
    dir.write("netmail/1.msg", rawMsg("A", "B", "S", "01 Jan 24  00:00:00", 0,
                                      "\x01INTL 1:2/3 2:5020/1\r\x01TOPT 4\rbody\r", 5020, 1, 2, 3));
    ASSERT_EQ(readMsg(netmail, entry("netmail", "1.msg", 1)), 0);
    EXPECT_EQ(run.message->destination, (FtnAddress{1, 2, 3, 4}));
    EXPECT_EQ(run.message->origin, (FtnAddress{2, 5020, 1, 0}));

    // One byte short of the 190-byte message header.
    dir.write("netmail/2.msg", std::string(189, 'x'));
    EXPECT_EQ(readMsg(netmail, entry("netmail", "2.msg", 2)), -1);
    EXPECT_EQ(readMsg(netmail, entry("netmail", "3.msg", 3)), -1);
    EXPECT_EQ(dir.read("netmail/2.msg"), std::string(189, 'x'));
}

TEST_F(NetmailTest, MessageForARoutedPointGetsItsPoint) {
    NodeRecord point{};
    point.node = {2, 5020, 999, 7};
    point.options = kNodeRoutePoint;
    point.sysopName.set("Bob Receiver");
    // The state holds a pointer to the local record, which therefore has to outlive the reads
    // below.
    netmail.state.routePoints = {&point};

    // The recipient matches the sysop name without regard to case, so the message gets point 7. A
    // TOPT line is put before the text to match, and the message is marked as in transit.
    dir.write("netmail/1.msg", rawMsg("A", "bob receiver", "S", "01 Jan 24  00:00:00", 0, "hi\r", 5020, 1));
    ASSERT_EQ(readMsg(netmail, entry("netmail", "1.msg", 1)), 0);
    EXPECT_EQ(run.message->destination, (FtnAddress{2, 5020, 999, 7}));
    EXPECT_EQ(run.message->text, "\x01TOPT 7\rhi\r");
    EXPECT_EQ(run.message->attribute, kAttrInTransit);

    // The same message for a name that is no routed point's sysop keeps point 0.
    dir.write("netmail/2.msg", rawMsg("A", "Someone Else", "S", "01 Jan 24  00:00:00", 0, "hi\r", 5020, 1));
    ASSERT_EQ(readMsg(netmail, entry("netmail", "2.msg", 2)), 0);
    EXPECT_EQ(run.message->destination.point, 0);
}

}  // namespace
