// The search for local unsent echomail and marking it sent.
#include "msgbase/jam/jam_outgoing.h"
#include "jam_test_base.h"
#include "msgbase/jam/jam_write.h"

namespace {

// Writes straight into the stored bytes of a closed base.
void patchU32(const std::string& path, size_t offset, uint32_t value) {
    // Stores messages, asks the outgoing search which one comes next, marks it sent, and checks
    // both the returned record and the raw bytes on disk. States that an ordinary append does not
    // produce, such as removed or deleted messages and a different base number, are patched
    // directly into the files. The base must be closed before patching, so that no open copy
    // disagrees with the disk. The helpers of the fixture reread the files on each call and
    // therefore see the latest state.
    File f;
    ASSERT_TRUE(f.open(path, kOpenReadWrite));
    // Written in the byte order of the machine, which must be little-endian to agree with u32At.
    ASSERT_TRUE(f.writeFullyAt(&value, sizeof value, static_cast<int64_t>(offset)));
}

}  // namespace

class JamOutgoingTest : public JamTest {
protected:
    // Takes the position in the index, counted from 1, not the message number; the two differ once
    // the base number is not 1. Position 2 is read at byte 12.
    uint32_t headerOf(uint32_t number) { return u32At(file(".jdx"), (number - 1) * 8 + 4); }
    uint32_t attributeOf(uint32_t number) { return u32At(file(".jhr"), headerOf(number) + 52); }
};

TEST_F(JamOutgoingTest, FindsLocalUnsentEchomailInOrderAndMarkingSentMovesOn) {
    ASSERT_TRUE(jamWriteMessage(jam(), base, message("Far", "All", "remote", "from afar\r"), MessageSource::received));
    ASSERT_TRUE(jamWriteMessage(jam(), base,
                                message("Me", "All", "mine", "\x01MSGID: 2:280/1 1\rmine\rSEEN-BY: 280/1\r"),
                                MessageSource::local));
    // The literal is split after \x01 because F is a hex digit: joined, the escape would swallow
    // it and yield the character 0x1F followed by LAGS.
    ASSERT_TRUE(jamWriteMessage(jam(), base,
                                message("Me", "All", "locked",
                                        "\x01"
                                        "FLAGS DIR LOK\rheld\r"),
                                MessageSource::local));
    ASSERT_TRUE(jamWriteMessage(jam(), base, message("Me", "You", "second", "two\r"), MessageSource::local));
    jam().closeAll();

    MessageRecord m(45);
    // Message 1 was received from elsewhere, so the search from the start passes it and stops at
    // 2.
    ASSERT_EQ(jamFindOutgoing(jam(), base, 0, OutgoingSearch::onward, m), 2u);
    EXPECT_FALSE(jam().current().open) << "the search closes the base";
    EXPECT_EQ(m.fromName, "Me");
    EXPECT_EQ(m.subject, "mine");
    EXPECT_EQ(m.text, "\x01MSGID: 2:280/1 1\rmine\rSEEN-BY: 280/1\r");
    EXPECT_EQ(m.year, 2024);
    EXPECT_EQ(m.month, 3);
    EXPECT_EQ(m.day, 14);
    EXPECT_EQ(m.hour, 15);
    EXPECT_EQ(m.minute, 9);
    EXPECT_EQ(m.second, 26);

    uint32_t modBefore = u32At(file(".jhr"), 8);
    ASSERT_TRUE(jamMarkSent(jam(), base, 2, m));
    // The unsent local echomail value 0x01000001 with the sent bit 0x10 added.
    EXPECT_EQ(attributeOf(2), 0x01000011u);
    EXPECT_EQ(u32At(file(".jhr"), 8), modBefore + 1);
    // Marking changes no message count, only the attribute and the modification counter.
    EXPECT_EQ(u32At(file(".jhr"), 12), 4u);

    ASSERT_EQ(jamFindOutgoing(jam(), base, 0, OutgoingSearch::onward, m), 4u)
        << "sent and LOK messages are passed over";
    EXPECT_EQ(m.toName, "You");
    EXPECT_EQ(jamFindOutgoing(jam(), base, 3, OutgoingSearch::thisNumberOnly, m), 0u)
        << "single mode looks at the one message only";
    EXPECT_EQ(jamFindOutgoing(jam(), base, 4, OutgoingSearch::thisNumberOnly, m), 4u);
    ASSERT_TRUE(jamMarkSent(jam(), base, 4, m));
    EXPECT_EQ(jamFindOutgoing(jam(), base, 0, OutgoingSearch::onward, m), 0u);
    EXPECT_EQ(jamFindOutgoing(jam(), base, 9, OutgoingSearch::onward, m), 0u) << "past the end";
}

TEST_F(JamOutgoingTest, RemovedDeletedAndPrivateMessagesAndNumbersBelowTheBase) {
    for (int i = 0; i < 4; ++i) {
        MessageRecord m = message("Me", "All", "n" + std::to_string(i), "t\r");
        // Only the last message is private, which shows that a private one is still exported and
        // keeps its attribute.
        m.attribute = i == 3 ? kAttrPrivate : 0;
        ASSERT_TRUE(jamWriteMessage(jam(), base, m, MessageSource::local));
    }
    jam().closeAll();
    // Offset 4 is the header offset of the first index record; all ones there means that the
    // message has no header any more.
    patchU32(dir.file("fido.jdx"), 4, 0xFFFFFFFFu);                 // 1 removed
    patchU32(dir.file("fido.jhr"), headerOf(2) + 52, 0x81000001u);  // 2 deleted
    patchU32(dir.file("fido.jhr"), headerOf(3) + 52, 0x00000001u);  // 3 not echomail
    // Positions 1 to 4 now carry the numbers 10 to 13. The headers are not renumbered, only the
    // base number changes.
    patchU32(dir.file("fido.jhr"), 20, 10);                         // numbering from 10

    MessageRecord m(45);
    // A start below the base number finds nothing instead of moving up to 10, while 0 stands for
    // the beginning.
    EXPECT_EQ(jamFindOutgoing(jam(), base, 5, OutgoingSearch::onward, m), 0u);
    EXPECT_FALSE(jamMarkSent(jam(), base, 5, m));
    // 10 is removed, 11 deleted and 12 not echomail, which leaves 13, the message at position 4.
    ASSERT_EQ(jamFindOutgoing(jam(), base, 0, OutgoingSearch::onward, m), 13u);
    EXPECT_EQ(m.subject, "n3");
    EXPECT_EQ(m.attribute, kAttrPrivate);
    EXPECT_EQ(jamFindOutgoing(jam(), base, 10, OutgoingSearch::thisNumberOnly, m), 0u);
    ASSERT_TRUE(jamMarkSent(jam(), base, 13, m));
    // 0x01000001 plus the private bit 0x04 and the sent bit 0x10.
    EXPECT_EQ(attributeOf(4), 0x01000015u);
    EXPECT_TRUE(jamMarkSent(jam(), base, 10, m)) << "a removed message has nothing to mark";
}

TEST_F(JamOutgoingTest, AMessageThatWouldNotFitTheBufferIsSkippedAndLeftUnsent) {
    // Capacity 45 KB: text plus subfields may take 46080 - 2048 = 44032 bytes.
    const size_t subfields = 8 * 3 + 2 + 3 + 3;  // "Me", "All", "big"
    // Three subfields take 8 bytes of header each plus 2, 3 and 3 bytes of data, 32 in total. That
    // leaves 44000 bytes of text as the largest that fits, and 44001 as the first that does not.
    MessageRecord fits = message("Me", "All", "big", std::string(44032 - subfields, 'a'));
    MessageRecord tooBig = message("Me", "All", "big", std::string(44032 - subfields + 1, 'b'));
    // The oversized message goes first, so the search has to step over it to reach number 2.
    ASSERT_TRUE(jamWriteMessage(jam(), base, tooBig, MessageSource::local));
    ASSERT_TRUE(jamWriteMessage(jam(), base, fits, MessageSource::local));
    jam().closeAll();

    MessageRecord m(45);
    ASSERT_EQ(jamFindOutgoing(jam(), base, 0, OutgoingSearch::onward, m), 2u);
    EXPECT_EQ(m.text.size(), 44032 - subfields);
    EXPECT_EQ(jamFindOutgoing(jam(), base, 1, OutgoingSearch::thisNumberOnly, m), 0u);
    EXPECT_EQ(attributeOf(1), 0x01000001u) << "still waiting to be sent";
}

TEST_F(JamOutgoingTest, TheConfiguredTextCleaningIsApplied) {
    JamSettings settings = jam().settings();
    settings.cleanUps.removeLf = true;
    useSettings(settings);
    ASSERT_TRUE(jamWriteMessage(jam(), base, message("Me", "All", "lf", "a\nb\n"), MessageSource::local));
    MessageRecord m(45);
    ASSERT_EQ(jamFindOutgoing(jam(), base, 0, OutgoingSearch::onward, m), 1u);
    // The line feeds come out as carriage returns and do not simply vanish, so the two lines stay
    // apart.
    EXPECT_EQ(m.text, "a\rb\r");
}

TEST_F(JamOutgoingTest, UpdateTextAfterScanStoresTheExportedTextUnderTheSameNumber) {
    JamSettings settings = jam().settings();
    settings.updateTextAfterScan = true;
    useSettings(settings);
    ASSERT_TRUE(jamWriteMessage(jam(), base, message("Me", "All", "first", "one\r"), MessageSource::local));
    ASSERT_TRUE(jamWriteMessage(jam(), base, message("Me", "Bob", "mine", "\x01MSGID: 2:280/1 2\rtwo\r"),
                                MessageSource::local));
    jam().closeAll();
    std::string jdxBefore = file(".jdx");
    // Noted before marking, because afterwards the index leads to the new header and the old one
    // can no longer be found through it.
    uint32_t oldHeader = headerOf(2);
    uint32_t oldText = u32At(file(".jhr"), oldHeader + 60);

    MessageRecord m(45);
    ASSERT_EQ(jamFindOutgoing(jam(), base, 2, OutgoingSearch::thisNumberOnly, m), 2u);
    // With this setting jamMarkSent stores the text of the record it is given, so lines added
    // between search and marking end up in the base.
    m.text += "SEEN-BY: 280/1 2\r\x01PATH: 280/1\r";
    uint32_t mod = u32At(file(".jhr"), 8);
    size_t jhrSize = file(".jhr").size();
    ASSERT_TRUE(jamMarkSent(jam(), base, 2, m));

    std::string jhr = file(".jhr");
    // The old header gains the deleted bit 0x80000000 but not the sent bit, which goes to the new
    // header only.
    EXPECT_EQ(u32At(jhr, oldHeader + 52), 0x81000001u) << "old header deleted";
    EXPECT_EQ(u32At(jhr, oldHeader + 64), 0u) << "old TxtLen";
    uint32_t fresh = headerOf(2);
    EXPECT_EQ(fresh, jhrSize) << "new header appended";
    EXPECT_EQ(u32At(jhr, fresh + 52), 0x01000011u);
    EXPECT_EQ(u32At(jhr, fresh + 48), 2u) << "same number";
    EXPECT_GT(u32At(jhr, fresh + 60), oldText);
    // The second index record starts at byte 8 with the CRC of the recipient; only the offset
    // behind it, at byte 12, is redirected to the new header.
    EXPECT_EQ(u32At(file(".jdx"), 8), u32At(jdxBefore, 8)) << "ToCRC kept";
    // One message was deleted and one appended, so the count stays at 2.
    EXPECT_EQ(u32At(jhr, 12), 2u) << "ActiveMsgs unchanged";
    EXPECT_EQ(u32At(jhr, 8), mod + 1);
    // The .jdt holds only the plain text, and the new copy is the last thing in it; MSGID, SEEN-BY
    // and PATH are kept outside it and come back when the message is read.
    EXPECT_EQ(file(".jdt").substr(u32At(jhr, fresh + 60)), "two\r");

    // The new version reads back with its SEEN-BY and PATH, and no longer counts as unsent.
    EXPECT_EQ(jamFindOutgoing(jam(), base, 0, OutgoingSearch::onward, m), 1u);
    // Clears the sent bit again, because the search would otherwise pass over the new version and
    // its text could not be read back.
    patchU32(dir.file("fido.jhr"), fresh + 52, 0x01000001u);
    ASSERT_EQ(jamFindOutgoing(jam(), base, 2, OutgoingSearch::thisNumberOnly, m), 2u);
    EXPECT_EQ(m.text, "\x01MSGID: 2:280/1 2\rtwo\rSEEN-BY: 280/1 2\r\x01PATH: 280/1\r");
}
