/*
 * Checks what the Hudson writer leaves on disk, mostly by fixed offsets in the closed files, and
 * the limits at which it refuses a message. With sharing off, the files opened as
 * temporaryWhenSharing are the .bbs ones. A session opens the base, writes messages, commits and
 * closes; whatever came after the last commit is cut off at the close, and the next session
 * appends behind what remains. A refused message returns nonzero and does not raise the message
 * count.
 */
#include "hudson_test_base.h"

#include "common/text/crc32.h"
#include "common/time/date_time.h"
#include "config/config_options.h"
#include "msgbase/hudson/hudson_temporary.h"
#include "msgbase/hudson/hudson_writer_state.h"

namespace {

class HudsonWriter : public HudsonBaseTest {
protected:
    void SetUp() override {
        HudsonBaseTest::SetUp();
        base.setSharing(BaseSharing::off);
    }
};

TEST_F(HudsonWriter, NetmailHeaderMatchesTheByteTable) {
    hudsonOpenWrite(base, HudsonFiles::temporaryWhenSharing);
    MessageRecord& m = sample(1, 10);
    // The seconds stay at 1 from sample(1). The time string has no room for them, but the stamp's
    // date value below includes them.
    m.hour = 12;
    m.minute = 34;
    m.month = 1;
    m.day = 2;
    m.year = 2023;
    m.toName.set("Sysop");
    m.subject.set("Re: Hello 123");
    m.attribute = kAttrPrivate | kAttrCrash | kAttrKillSent | kAttrFileRequest;
    m.origin = {2, 280, 7, 0};
    // Zone 300 does not fit the one-byte zone field, so its low byte is expected there: 300 % 256
    // = 44.
    m.destination = {300, 281, 9, 0};
    m.cost = 77;
    ASSERT_EQ(hudsonWriteMessage(base, m, kNetBoard, SeenByPath::drop), 0);
    ASSERT_EQ(hudsonCommit(base, HudsonFiles::temporaryWhenSharing), 0);
    EXPECT_TRUE(hudsonCloseWrite(base, HudsonFiles::temporaryWhenSharing));

    const std::string h = read("msghdr.bbs");
    ASSERT_EQ(h.size(), 187u);
    EXPECT_EQ(u16At(h, 0), 1);     // MsgNum
    EXPECT_EQ(u16At(h, 2), 0);     // PrevReply
    EXPECT_EQ(u16At(h, 6), 0);     // TimesRead
    EXPECT_EQ(u16At(h, 8), 0);     // StartRec
    EXPECT_EQ(u16At(h, 10), 1);    // NumRecs
    EXPECT_EQ(u16At(h, 12), 281);  // DestNet
    EXPECT_EQ(u16At(h, 14), 9);    // DestNode
    EXPECT_EQ(u16At(h, 16), 280);  // OrigNet
    EXPECT_EQ(u16At(h, 18), 7);    // OrigNode
    EXPECT_EQ(static_cast<uint8_t>(h[20]), 300 % 256);
    EXPECT_EQ(static_cast<uint8_t>(h[21]), 2);
    EXPECT_EQ(u16At(h, 22), 77);  // Cost
    EXPECT_EQ(static_cast<uint8_t>(h[24]), kHudsonNetmail | kHudsonPrivate);
    // The sent bit is expected although none of the attributes set above asks for it. The private
    // bit belongs to the byte before this one.
    EXPECT_EQ(static_cast<uint8_t>(h[25]), kHudsonSent | kHudsonCrash | kHudsonKillSent | kHudsonFileRequest);
    EXPECT_EQ(static_cast<uint8_t>(h[26]), kNetBoard);
    // Strings are stored with a length byte in front. The literal is split because a hex escape
    // takes in as many hex digits as follow, so "\x0512:34" would not mean byte 5 and then
    // "12:34".
    EXPECT_EQ(h.substr(27, 6),
              "\x05"
              "12:34");
    EXPECT_EQ(h.substr(33, 9),
              "\x08"
              "01-02-23");
    EXPECT_EQ(h.substr(42, 6), "\x05Sysop");
    EXPECT_EQ(h.substr(78, 9), "\x08Sender 1");
    EXPECT_EQ(h.substr(114, 14), "\x0dRe: Hello 123");
    // The subject date stamp.
    EXPECT_EQ(u32At(h, 171), crc32UpperNoDigits("Re: Hello 123"));
    EXPECT_EQ(u32At(h, 175), static_cast<uint32_t>(dateToTime(2023, 1, 2, 12, 34, 1)));
    EXPECT_EQ(u32At(h, 179), 1700000000u);
    // The last stamp word is the xor of the three before it and a fixed key, which is how a stamp
    // can be told from ordinary subject characters.
    EXPECT_EQ(u32At(h, 183), u32At(h, 171) ^ u32At(h, 175) ^ u32At(h, 179) ^ kHudsonStampKey);

    const std::string idx = read("msgidx.bbs");
    // The explicit length keeps the zero high byte of the message number, at which a plain C
    // string would end.
    EXPECT_EQ(idx, std::string("\x01\x00", 2) + static_cast<char>(kNetBoard));
    const std::string to = read("msgtoidx.bbs");
    ASSERT_EQ(to.size(), 36u);
    EXPECT_EQ(to.substr(0, 6), "\x05Sysop");
    const std::string text = read("msgtxt.bbs");
    // Even a text of 10 characters takes a whole record: one length byte and room for 255
    // characters.
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(static_cast<uint8_t>(text[0]), 10);
    EXPECT_EQ(text.substr(1, 10), m.text);
    expectInfoMatchesHeaders();
}

TEST_F(HudsonWriter, EchomailHeaderLeavesNetmailFieldsEmpty) {
    hudsonOpenWrite(base, HudsonFiles::temporaryWhenSharing);
    MessageRecord& m = sample(2, 10);
    // Crash and an origin are set so that the zeros below show the writer leaving them out for an
    // echo board, not just finding nothing to store.
    m.attribute = kAttrCrash;
    m.origin = {2, 280, 7, 0};
    ASSERT_EQ(hudsonWriteMessage(base, m, kEchoBoard, SeenByPath::drop), 0);
    ASSERT_EQ(hudsonCommit(base, HudsonFiles::temporaryWhenSharing), 0);
    EXPECT_TRUE(hudsonCloseWrite(base, HudsonFiles::temporaryWhenSharing));
    const std::string h = read("msghdr.bbs");
    // Offsets 12 to 23 hold the nets, nodes, zones and cost that the netmail test finds filled.
    for (size_t at = 12; at < 24; ++at) EXPECT_EQ(h[at], 0) << at;
    EXPECT_EQ(h[24], 0);
    EXPECT_EQ(h[25], 0);
}

TEST_F(HudsonWriter, LongSubjectGetsNoStamp) {
    hudsonOpenWrite(base, HudsonFiles::temporaryWhenSharing);
    MessageRecord& m = sample(3, 10);
    // The subject field starts at 114 with its length byte, and the stamp takes the 16 bytes from
    // 171. 56 characters end at 170 and leave it free; the 57th would fall on its first byte, so
    // there the subject wins and the stamp is left out.
    m.subject.set(std::string(57, 's'));
    ASSERT_EQ(hudsonWriteMessage(base, m, kEchoBoard, SeenByPath::drop), 0);
    m.subject.set(std::string(56, 's'));
    ASSERT_EQ(hudsonWriteMessage(base, m, kEchoBoard, SeenByPath::drop), 0);
    ASSERT_EQ(hudsonCommit(base, HudsonFiles::temporaryWhenSharing), 0);
    EXPECT_TRUE(hudsonCloseWrite(base, HudsonFiles::temporaryWhenSharing));
    const std::string h = read("msghdr.bbs");
    EXPECT_EQ(h.substr(115, 57), std::string(57, 's'));
    EXPECT_NE(h.substr(187 + 171, 16), std::string(16, 's'));
    EXPECT_EQ(u32At(h, 187 + 171), crc32UpperNoDigits(std::string(56, 's')));
    HudsonHeader first{}, second{};
    std::memcpy(&first, h.data(), 187);
    std::memcpy(&second, h.data() + 187, 187);
    EXPECT_FALSE(hudsonStamp(first));
    ASSERT_TRUE(hudsonStamp(second));
    second.subject[10] ^= 1;  // a changed subject leaves the crc but breaks nothing else: check still holds
    // Header offset 180 lies in the third stamp word, at 179 to 182, so the xor of the words no
    // longer agrees.
    second.subject[180 - 114] ^= 1;
    EXPECT_FALSE(hudsonStamp(second));
}

TEST_F(HudsonWriter, TextIsCutInto255CharacterRecords) {
    struct Case {
        size_t size;
        std::vector<unsigned> lengths;
    };
    // The sizes sit on the edges of a record: 255 fills one, 256 spills a single character into a
    // second, 510 fills two exactly, and 0 takes none.
    const Case cases[] = {{255, {255}}, {256, {255, 1}}, {510, {255, 255}}, {0, {}}};
    hudsonOpenWrite(base, HudsonFiles::temporaryWhenSharing);
    for (const Case& c : cases) ASSERT_EQ(hudsonWriteMessage(base, sample(1, c.size), kEchoBoard, SeenByPath::drop), 0);
    ASSERT_EQ(hudsonCommit(base, HudsonFiles::temporaryWhenSharing), 0);
    EXPECT_TRUE(hudsonCloseWrite(base, HudsonFiles::temporaryWhenSharing));
    const std::string h = read("msghdr.bbs");
    const std::string t = read("msgtxt.bbs");
    // Counts text records across the messages. They start at 0, 1, 3 and 5, so the empty text
    // still has a StartRec, the place where the next record would go.
    unsigned start = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(u16At(h, i * 187 + 8), start) << i;
        EXPECT_EQ(u16At(h, i * 187 + 10), cases[i].lengths.size()) << i;
        for (unsigned length : cases[i].lengths) EXPECT_EQ(static_cast<uint8_t>(t[start++ * 256]), length) << i;
    }
    EXPECT_EQ(t.size(), start * 256u);
}

TEST_F(HudsonWriter, StoredTextDropsAreaLineHidesSeenByAndAddsDate) {
    hudsonOpenWrite(base, HudsonFiles::temporaryWhenSharing);
    MessageRecord& m = sample(4, 0);
    // Both writes below use this one record, so the second starts from the text the first left
    // behind: its area line is still there and its DATE line already added.
    m.text = "AREA:FIDO\r\n\x01MSGID: 2:280/1 1\rBody\r";
    m.seenBy = "SEEN-BY: 280/1 2\rSEEN-BY: 281/3\r";
    m.path = "\x01PATH: 280/1\r";
    m.dateText.set("16 Feb 23  08:09:10");
    ASSERT_EQ(hudsonWriteMessage(base, m, kEchoBoard, SeenByPath::keep), 0);
    // On the bad board the area line stays; a DATE line already there is not added again.
    ASSERT_EQ(hudsonWriteMessage(base, m, kBadBoard, SeenByPath::drop), 0);
    ASSERT_EQ(hudsonCommit(base, HudsonFiles::temporaryWhenSharing), 0);
    EXPECT_TRUE(hudsonCloseWrite(base, HudsonFiles::temporaryWhenSharing));
    EXPECT_TRUE(m.seenBy.empty());
    EXPECT_TRUE(m.path.empty());
    const std::string t = read("msgtxt.bbs");
    // The DATE line goes in behind the leading control line, and each SEEN-BY line gets a \x01 in
    // front to hide it. The literal is broken before DATE because D and A are hex digits and would
    // join the escape.
    const std::string expectedEcho =
        "\x01MSGID: 2:280/1 1\r\x01"
        "DATE: 16 Feb 23  08:09:10\rBody\r\x01SEEN-BY: 280/1 2\r\x01SEEN-BY: 281/3\r"
        "\x01PATH: 280/1\r";
    ASSERT_EQ(static_cast<uint8_t>(t[0]), expectedEcho.size());
    EXPECT_EQ(t.substr(1, expectedEcho.size()), expectedEcho);
    const std::string expectedBad =
        "AREA:FIDO\r\n\x01MSGID: 2:280/1 1\r\x01"
        "DATE: 16 Feb 23  08:09:10\rBody\r";
    // The first message fits one record, so the second begins at 256 with its length byte and its
    // text at 257.
    EXPECT_EQ(t.substr(257, expectedBad.size()), expectedBad);
}

TEST_F(HudsonWriter, HighestMessageNumberStopsTheWrite) {
    HudsonInfo info{};
    // The next message would need number 32768, one more than a signed 16-bit value can hold.
    info.highMsg = 32767;
    info.lowMsg = 1;
    tmp.write("msginfo.bbs", std::string(reinterpret_cast<const char*>(&info), sizeof info));
    hudsonOpenWrite(base, HudsonFiles::temporaryWhenSharing);
    EXPECT_NE(hudsonWriteMessage(base, sample(1), kEchoBoard, SeenByPath::drop), 0);
    EXPECT_EQ(hudsonWorkingInfo(base).totalMsgs, 0);
    ASSERT_EQ(hudsonCommit(base, HudsonFiles::temporaryWhenSharing), 0);
    EXPECT_TRUE(hudsonCloseWrite(base, HudsonFiles::temporaryWhenSharing));
    EXPECT_EQ(read("msghdr.bbs").size(), 0u);
    // The text file stays empty too, so a refused message leaves no text records without a header.
    EXPECT_EQ(read("msgtxt.bbs").size(), 0u);
    EXPECT_EQ(u16At(read("msginfo.bbs"), 2), 32767);
}

TEST_F(HudsonWriter, BoardZeroDoesNothingAndBadBoardsFail) {
    hudsonOpenWrite(base, HudsonFiles::temporaryWhenSharing);
    // Board 0 counts as success although nothing is stored, so a zero result alone does not prove
    // that a message was written.
    EXPECT_EQ(hudsonWriteMessage(base, sample(1), 0, SeenByPath::drop), 0);
    EXPECT_NE(hudsonWriteMessage(base, sample(1), 201, SeenByPath::drop), 0);
    EXPECT_EQ(hudsonWorkingInfo(base).highMsg, 0);
}

// Packets commit one by one; the third fails and is cut off at the end of the run.
TEST_F(HudsonWriter, RollBackKeepsExactlyTheCommittedPackets) {
    hudsonOpenWrite(base, HudsonFiles::temporaryWhenSharing);
    int n = 0;
    for (int packet = 0; packet < 2; ++packet) {
        for (int i = 0; i < 70; ++i) {
            ++n;
            ASSERT_EQ(hudsonWriteMessage(base, sample(n), boardOf(n), SeenByPath::drop), 0);
        }
        // The files are read below while the base is still open, so the buffered records have to
        // reach them first.
        ASSERT_EQ(hudsonFlush(base), 0);
        ASSERT_EQ(hudsonCommit(base, HudsonFiles::temporaryWhenSharing), 0);
        expectInfoMatchesHeaders();
    }
    const std::string committed = baseFiles();
    // Writing more headers than the buffer holds forces some into the files before a commit.
    // Without that the close would have nothing to cut off.
    constexpr int kThird = static_cast<int>(kHudsonHeaderBuffer) + 50;  // more than the buffers hold
    for (int i = 0; i < kThird; ++i) {
        ++n;
        ASSERT_EQ(hudsonWriteMessage(base, sample(n, 2000), boardOf(n), SeenByPath::drop), 0);
    }
    EXPECT_EQ(hudsonWorkingInfo(base).totalMsgs, 140 + kThird);
    EXPECT_EQ(hudsonCommittedInfo(base).totalMsgs, 140);
    EXPECT_GT(read("msghdr.bbs").size(), 140u * 187);  // the third packet partly reached the files
    EXPECT_TRUE(hudsonCloseWrite(base, HudsonFiles::temporaryWhenSharing));
    EXPECT_TRUE(baseFiles() == committed);
    expectInfoMatchesHeaders();

    // The next run goes on behind the committed messages.
    hudsonOpenWrite(base, HudsonFiles::temporaryWhenSharing);
    ASSERT_EQ(hudsonWriteMessage(base, sample(500), kEchoBoard, SeenByPath::drop), 0);
    ASSERT_EQ(hudsonCommit(base, HudsonFiles::temporaryWhenSharing), 0);
    EXPECT_TRUE(hudsonCloseWrite(base, HudsonFiles::temporaryWhenSharing));
    // Record 140, counted from 0, gets number 141: numbering goes on from the committed messages,
    // and the numbers of the lost packet are given out again.
    EXPECT_EQ(u16At(read("msghdr.bbs"), 140 * 187), 141);
    expectInfoMatchesHeaders();
}

TEST_F(HudsonWriter, QuickTossWritesMsginfoOnlyAtClose) {
    cfg.mbOptions |= kMbQuickToss;
    hudsonOpenWrite(base, HudsonFiles::temporaryWhenSharing);
    ASSERT_EQ(hudsonWriteMessage(base, sample(1), kEchoBoard, SeenByPath::drop), 0);
    ASSERT_EQ(hudsonCommit(base, HudsonFiles::temporaryWhenSharing), 0);
    // With kMbQuickToss set, the commit leaves msginfo unwritten and the close brings it up to
    // date.
    EXPECT_EQ(read("msginfo.bbs").size(), 0u);
    EXPECT_TRUE(hudsonCloseWrite(base, HudsonFiles::temporaryWhenSharing));
    expectInfoMatchesHeaders();
}

TEST_F(HudsonWriter, TextRecordLimitStopsTheWrite) {
    // A base whose text file is nearly full: one more record fits, two do not.
    {
        File text = File::opened(tmp.file("msgtxt.bbs"), kOpenReadWrite | kOpenCreate);
        // 65534 records are taken and the limit is 65535. A text of 300 characters needs two and
        // is refused, 200 characters take the last one, and then even a single character fails.
        // The block ends first so that this handle is closed before the writer opens the file.
        ASSERT_TRUE(text.truncate(int64_t{65534} * 256));
    }
    hudsonOpenWrite(base, HudsonFiles::temporaryWhenSharing);
    EXPECT_NE(hudsonWriteMessage(base, sample(1, 300), kEchoBoard, SeenByPath::drop), 0);
    EXPECT_EQ(hudsonWriteMessage(base, sample(2, 200), kEchoBoard, SeenByPath::drop), 0);
    EXPECT_NE(hudsonWriteMessage(base, sample(3, 1), kEchoBoard, SeenByPath::drop), 0);
    EXPECT_EQ(hudsonWorkingInfo(base).totalMsgs, 1);
}

TEST_F(HudsonWriter, CountExistingSeesTheFilesThatWillBeWritten) {
    writeMessages(1, 3, HudsonFiles::temporaryWhenSharing);
    EXPECT_EQ(hudsonCountExisting(base).headers, 3u);
    EXPECT_EQ(hudsonCountExisting(base).realText, 0u);
    base.setSharing(BaseSharing::on);
    const HudsonExisting shared = hudsonCountExisting(base);
    // Sharing moves the header count to the temporary files, of which there are none here, while
    // realText now reports the 256-byte records of the real text file.
    EXPECT_EQ(shared.headers, 0u);
    EXPECT_EQ(shared.realText, read("msgtxt.bbs").size() / 256);
}

TEST_F(HudsonWriter, ExistingUpperCaseFilesAreUsed) {
    writeMessages(1, 2, HudsonFiles::temporaryWhenSharing);
    for (const char* name : {"msghdr", "msgidx", "msgtoidx", "msgtxt", "msginfo"}) {
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ASSERT_EQ(std::rename(tmp.file(std::string(name) + ".bbs").c_str(), tmp.file(upper + ".BBS").c_str()), 0);
    }
    writeMessages(3, 1, HudsonFiles::temporaryWhenSharing);
    EXPECT_EQ(tmp.read("MSGHDR.BBS").size(), 3u * 187);
    // Needs a file system that tells upper and lower case apart; elsewhere this name would find
    // MSGHDR.BBS.
    EXPECT_FALSE(std::filesystem::exists(tmp.file("msghdr.bbs")));
}

}  // namespace
