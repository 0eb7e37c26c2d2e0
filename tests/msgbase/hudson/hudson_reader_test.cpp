/*
 * Checks how messages are read back from a Hudson base and how exported ones are marked as sent.
 * Messages go through the real writer first; where a test needs a header the writer would not
 * produce, it patches the bytes on disk before reading. A read returns the board number, 0 past
 * the last message, or -1 for a message to be skipped, and fills the shared record that the
 * marking step later takes.
 */
#include "hudson_test_base.h"

#include "config/config_options.h"
#include "msgbase/hudson/hudson_reader.h"

namespace {

// Keeps the real files open for writing during a test, with sharing off so that no merge is needed
// before reading.
class HudsonReader : public HudsonBaseTest {
protected:
    void SetUp() override {
        HudsonBaseTest::SetUp();
        base.setSharing(BaseSharing::off);
        hudsonOpenWrite(base, HudsonFiles::real);
    }
    // Commits after each message, so the info record already counts it when the test reads it
    // back.
    void write(MessageRecord& m, uint16_t board) {
        ASSERT_EQ(hudsonWriteMessage(base, m, board, SeenByPath::keep), 0);
        ASSERT_EQ(hudsonCommit(base, HudsonFiles::real), 0);
    }
    // Changes header n on disk (the writer has flushed it).
    void patchHeader(uint32_t n, const std::function<void(HudsonHeader&)>& change) {
        File f = File::opened(tmp.file("msghdr.bbs"), kOpenReadWrite);
        HudsonHeader h{};
        ASSERT_TRUE(f.readFullyAt(&h, sizeof h, n * 187));
        change(h);
        ASSERT_TRUE(f.writeFullyAt(&h, sizeof h, n * 187));
    }
    MessageRecord back{64};
};

TEST_F(HudsonReader, EchomailComesBackAsWritten) {
    MessageRecord& m = sample(7, 600);
    m.text = "\x01MSGID: 2:280/1 5\r" + m.text + "\r";
    m.seenBy = "SEEN-BY: 280/1 2\r";
    m.attribute = kAttrPrivate;
    write(m, kEchoBoard);
    EXPECT_EQ(hudsonReadRecord(base, 0, back, kHudsonReadAny), kEchoBoard);
    EXPECT_EQ(back.fromName.view(), "Sender 7");
    EXPECT_EQ(back.subject.view(), "Subject 7");
    EXPECT_EQ(back.attribute, kAttrPrivate);
    // The SEEN-BY lines were handed over in a separate field and come back as the end of the text.
    EXPECT_EQ(back.text, m.text + "SEEN-BY: 280/1 2\r");  // SEEN-BY no longer hidden
    EXPECT_EQ(back.year, 2023);
    EXPECT_EQ(back.second, 7);                                      // from the stamp, seconds included
    EXPECT_EQ(hudsonReadRecord(base, 1, back, kHudsonReadAny), 0);  // end of file
}

TEST_F(HudsonReader, DateWithoutStampComesFromPostDateWithRollingSeconds) {
    MessageRecord& m = sample(1, 20);
    m.subject.set(std::string(57, 'x'));  // too long for a stamp
    m.dateText.clear();                   // and no packet date line
    write(m, kEchoBoard);
    write(m, kEchoBoard);
    write(m, kEchoBoard);
    ASSERT_EQ(hudsonFlush(base), 0);
    // A post date is a length byte followed by eight characters, MM-DD-YY, so 9 bytes are copied
    // and the closing null is left out. The literal is split because the digits after \x08 would
    // otherwise be read as part of the escape.
    patchHeader(1, [](HudsonHeader& h) {
        std::memcpy(h.postDate,
                    "\x08"
                    "12-31-79",
                    9);
    });
    patchHeader(2, [](HudsonHeader& h) {
        std::memcpy(h.postDate,
                    "\x08"
                    "00-00-80",
                    9);
    });
    int seconds[3];
    // Header 0 keeps the date from the writer. The other two pin down the century: 79 becomes
    // 2079, while 80 becomes 1980.
    const uint16_t years[3] = {2023, 2079, 1980};
    for (uint32_t n = 0; n < 3; ++n) {
        ASSERT_EQ(hudsonReadRecord(base, n, back, kHudsonReadAny), kEchoBoard);
        EXPECT_EQ(back.year, years[n]);
        EXPECT_EQ(back.text.find("DATE:"), std::string::npos);
        seconds[n] = back.second;
    }
    // The last message had month and day 00, which the reader raises to 1 to get a valid date.
    EXPECT_EQ(back.month, 1);
    EXPECT_EQ(back.day, 1);
    // The post date has no seconds, so successive reads count them up by one. The modulo covers
    // the step from 59 to 0.
    EXPECT_EQ((seconds[0] + 1) % 60, seconds[1]);
    EXPECT_EQ((seconds[1] + 1) % 60, seconds[2]);
}

TEST_F(HudsonReader, DateWithoutStampComesFromThePacketDateLine) {
    MessageRecord& m = sample(1, 20);
    // The long subject leaves no room for a stamp, so the date has to come from the packet date
    // line, this time with its exact seconds.
    m.subject.set(std::string(57, 'x'));
    m.dateText.set("16 Feb 23  08:09:10");
    write(m, kEchoBoard);
    ASSERT_EQ(hudsonFlush(base), 0);
    ASSERT_EQ(hudsonReadRecord(base, 0, back, kHudsonReadAny), kEchoBoard);
    EXPECT_EQ(back.text.find("DATE:"), std::string::npos);
    EXPECT_EQ(std::vector<int>({back.year, back.month, back.day, back.hour, back.minute, back.second}),
              std::vector<int>({2023, 2, 16, 8, 9, 10}));
}

TEST_F(HudsonReader, BadDateIsSkipped) {
    MessageRecord& m = sample(1, 20);
    m.subject.set(std::string(60, 'x'));
    write(m, kEchoBoard);
    ASSERT_EQ(hudsonFlush(base), 0);
    // A length byte of 20 cannot belong to the eight-character date, and the message is refused
    // instead of getting a made-up date.
    patchHeader(0, [](HudsonHeader& h) { h.postDate[0] = 20; });
    EXPECT_EQ(hudsonReadRecord(base, 0, back, kHudsonReadAny), -1);
}

TEST_F(HudsonReader, OutgoingScanTakesOnlyUnmovedLocalMail) {
    for (int i = 0; i < 4; ++i) write(sample(i, 20), i < 2 ? kEchoBoard : kNetBoard);
    ASSERT_EQ(hudsonFlush(base), 0);
    // Messages 0 and 1 are echomail, 2 and 3 netmail. Message 1 lacks the local flag and message 3
    // has the unmoved flag of the wrong kind, so the outgoing scan takes 0 and 2.
    patchHeader(0, [](HudsonHeader& h) { h.msgAttr |= kHudsonUnmovedEchomail | kHudsonLocal; });
    patchHeader(1, [](HudsonHeader& h) { h.msgAttr |= kHudsonUnmovedEchomail; });
    patchHeader(2, [](HudsonHeader& h) { h.msgAttr |= kHudsonUnmovedNetmail | kHudsonLocal; });
    patchHeader(3, [](HudsonHeader& h) { h.msgAttr |= kHudsonUnmovedEchomail | kHudsonLocal; });
    const int expected[4] = {kEchoBoard, -1, kNetBoard, -1};
    for (uint32_t n = 0; n < 4; ++n) {
        EXPECT_EQ(hudsonReadRecord(base, n, back, kHudsonReadOutgoing), expected[n]) << n;
        // The same headers are all readable in this mode, so the -1 above comes from the scan's
        // filter and not from a damaged message.
        EXPECT_EQ(hudsonReadRecord(base, n, back, kHudsonReadAny), n < 2 ? kEchoBoard : kNetBoard) << n;
    }
    // Deleted messages stay out of a retoss too.
    patchHeader(0, [](HudsonHeader& h) { h.msgAttr |= kHudsonDeleted; });
    EXPECT_EQ(hudsonReadRecord(base, 0, back, kHudsonReadRetoss), -1);
}

TEST_F(HudsonReader, NetmailAddressesComeFromHeaderAndKludges) {
    MessageRecord& m = sample(1, 0);
    // Zone 300 does not fit into one byte, and the INTL line carries it in full; FMPT carries the
    // sender's point. That literal is split because the F would count as a hex digit of \x01.
    m.text =
        "\x01INTL 300:281/9 2:280/7\r\x01MSGID: 300:281/9 1\r\x01"
        "FMPT 4\rHi\r";
    m.origin = {2, 280, 7, 4};
    m.destination = {300, 281, 9, 0};
    m.attribute = kAttrCrash | kAttrFileAttached;
    m.cost = 5;
    write(m, kNetBoard);
    m.destination = cfg.akaList[0].address;  // mail to this system is not outgoing
    m.text = "Hi\r";
    write(m, kNetBoard);
    ASSERT_EQ(hudsonReadRecord(base, 0, back, kHudsonReadAny), kNetBoard);
    EXPECT_EQ(back.destination, (FtnAddress{300, 281, 9, 0}));
    EXPECT_EQ(back.origin, (FtnAddress{2, 280, 7, 4}));
    EXPECT_EQ(back.attribute, kAttrCrash | kAttrFileAttached);
    EXPECT_EQ(back.cost, 5);
    EXPECT_EQ(hudsonReadRecord(base, 1, back, kHudsonReadAny), -1);
}

TEST_F(HudsonReader, LockedAndOversizedMessagesAreSkipped) {
    MessageRecord& m = sample(1, 0);
    m.text =
        "\x01"
        "FLAGS DIR LOK\rHi\r";
    write(m, kEchoBoard);
    cfg.maxMsgSizeKb = 45;
    // The text has 44 * 1024 = 45056 bytes, just below 45 KB, and is skipped all the same: the
    // reader stops short of the configured size.
    write(sample(2, 44 * 1024), kEchoBoard);
    EXPECT_EQ(hudsonReadRecord(base, 0, back, kHudsonReadAny), -1);
    EXPECT_EQ(hudsonReadRecord(base, 1, back, kHudsonReadAny), -1);
}

TEST_F(HudsonReader, MarkSentClearsUnmovedAndKillsKillSentNetmail) {
    MessageRecord& m = sample(1, 20);
    m.attribute = kAttrKillSent;
    write(m, kNetBoard);
    write(sample(2, 20), kEchoBoard);
    // Closing and reopening puts the messages and their indexes on disk, so marking has to change
    // existing records.
    EXPECT_TRUE(hudsonCloseWrite(base, HudsonFiles::real));
    hudsonOpenWrite(base, HudsonFiles::real);
    for (uint32_t n = 0; n < 2; ++n) {
        ASSERT_GT(hudsonReadRecord(base, n, back, kHudsonReadAny), 0);
        // No message number is passed, so marking must directly follow the read of the same
        // message.
        ASSERT_EQ(hudsonMarkSent(base, back), 0);
    }
    EXPECT_TRUE(hudsonCloseWrite(base, HudsonFiles::real));
    const std::string h = read("msghdr.bbs");
    // Byte 24 of a header holds the deleted flag and byte 25 the sent flag. The second header
    // begins at 187, so its flags are at 211; that echomail message must survive.
    EXPECT_EQ(static_cast<uint8_t>(h[24]) & kHudsonDeleted, kHudsonDeleted);
    EXPECT_EQ(static_cast<uint8_t>(h[25]) & kHudsonSent, kHudsonSent);
    EXPECT_EQ(static_cast<uint8_t>(h[187 + 24]) & kHudsonDeleted, 0);
    // Deletion has to reach the indexes as well: the message number becomes FF FF and the
    // recipient "* Deleted *", whose 11 characters follow the length byte 0x0b.
    EXPECT_EQ(read("msgidx.bbs").substr(0, 2), "\xff\xff");
    EXPECT_EQ(read("msgtoidx.bbs").substr(0, 12), "\x0b* Deleted *");
    expectInfoMatchesHeaders();
}

TEST_F(HudsonReader, MarkSentStoresTheExportedText) {
    // With this option, marking a message also replaces its stored text.
    cfg.mbOptions |= kMbUpdateTextAfterScan;
    MessageRecord& m = sample(1, 0);
    m.text = "AREA:FIDO\rHello\r";
    write(m, kBadBoard);  // keeps its AREA line
    ASSERT_EQ(hudsonReadRecord(base, 0, back, kHudsonReadAny), kBadBoard);
    // Stands in for an export that adds its own control lines to the record before marking it.
    back.seenBy = "SEEN-BY: 280/1\r";
    back.path = "\x01PATH: 280/1\r";
    ASSERT_EQ(hudsonMarkSent(base, back), 0);
    ASSERT_EQ(hudsonReadRecord(base, 0, back, kHudsonReadAny), kBadBoard);
    // The new text is the body, then SEEN-BY, then PATH, and the AREA line is gone.
    EXPECT_EQ(back.text, "Hello\rSEEN-BY: 280/1\r\x01PATH: 280/1\r");
    EXPECT_TRUE(hudsonCloseWrite(base, HudsonFiles::real));
    // The rewritten text must leave the info record in step with the headers.
    expectInfoMatchesHeaders();
}

}  // namespace
