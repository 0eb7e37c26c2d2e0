/*
 * Runs retossBadBoard over a bad board that holds three messages and checks what moved, what
 * stayed and what a failed run leaves behind. The fixture commits four messages and leaves the
 * base open for writing, so a test starts in the middle of a session and closes it before it reads
 * the files. The toss handler picks the outcome per message and notes the source node it was
 * given.
 */
#include "hudson_test_base.h"

#include "msgbase/hudson/hudson_reader.h"
#include "msgbase/hudson/hudson_retoss.h"

namespace {

class HudsonRetoss : public HudsonBaseTest {
protected:
    void SetUp() override {
        HudsonBaseTest::SetUp();
        base.setSharing(BaseSharing::off);
        hudsonOpenWrite(base, HudsonFiles::real);
        for (int n = 1; n <= 4; ++n) {
            // sample refills one shared record, so the text is set anew before the write. Node 10
            // + n in the SRC line later tells which message reached the handler.
            MessageRecord& m = sample(n, 0);
            m.text = "AREA:" + std::string(n == 3 ? "UNKNOWN" : "FIDO") +
                     "\r\x01TOLVO BAD: Unknown area\r\x01TOLVO SRC: 2:280/" + std::to_string(10 + n) +
                     "\r\x01TOLVO DEST: 2:280/1\rBody " + std::to_string(n) + "\r";
            ASSERT_EQ(hudsonWriteMessage(base, m, n == 2 ? kEchoBoard : kBadBoard, SeenByPath::drop), 0);
        }
        ASSERT_EQ(hudsonCommit(base, HudsonFiles::real), 0);
    }

    // FIDO lives on the echo board, message 4 is taken for a duplicate, the unknown area stays.
    RetossResult toss(BadBoardMessage& bad) {
        seen.push_back(bad.source.node);
        EXPECT_EQ(bad.destination, (FtnAddress{2, 280, 1, 0}));
        if (bad.message.text.starts_with("AREA:UNKNOWN")) return RetossResult::Keep;
        if (bad.msgNum == 4)
            return hudsonWriteMessage(base, bad.message, kDupBoard, SeenByPath::keep) == 0 ? RetossResult::Moved
                                                                                           : RetossResult::Failed;
        // Without this the TOLVO lines would be stored with the copy; the duplicate above keeps
        // them.
        removeBadBoardKludges(bad.message);
        return hudsonWriteMessage(base, bad.message, kEchoBoard, SeenByPath::drop) == 0 ? RetossResult::Moved
                                                                                        : RetossResult::Failed;
    }

    std::vector<uint16_t> seen;
    MessageRecord work{64};
};

TEST_F(HudsonRetoss, MovesWhatItCanAndKeepsTheRest) {
    RetossHandlers handlers{[&](BadBoardMessage& bad) { return toss(bad); }, [] { return true; }};
    EXPECT_EQ(retossBadBoard(base, work, handlers), 2);
    // Node 12 is absent because message 2 was written to the echo board.
    EXPECT_EQ(seen, (std::vector<uint16_t>{11, 13, 14}));
    EXPECT_TRUE(hudsonCloseWrite(base, HudsonFiles::real));
    expectInfoMatchesHeaders();
    const std::string info = read("msginfo.bbs");
    EXPECT_EQ(u16At(info, 6 + 2 * (kBadBoard - 1)), 1);
    EXPECT_EQ(u16At(info, 6 + 2 * (kEchoBoard - 1)), 2);
    EXPECT_EQ(u16At(info, 6 + 2 * (kDupBoard - 1)), 1);
    EXPECT_EQ(u16At(info, 0), 2);  // message 1 was the lowest

    hudsonOpenWrite(base, HudsonFiles::real);
    // Records count from 0: the four originals fill 0 to 3, so the copies are 4 and 5.
    ASSERT_EQ(hudsonReadRecord(base, 4, work, kHudsonReadAny), kEchoBoard);  // the moved copy of message 1
    EXPECT_EQ(work.text, "Body 1\r");
    ASSERT_EQ(hudsonReadRecord(base, 5, work, kHudsonReadAny), kDupBoard);
    EXPECT_TRUE(work.text.starts_with("AREA:FIDO\r\x01TOLVO BAD"));
    EXPECT_EQ(hudsonReadRecord(base, 0, work, kHudsonReadAny), -1);  // deleted
    EXPECT_EQ(read("msgidx.bbs").substr(0, 2), "\xff\xff");
}

TEST_F(HudsonRetoss, FailedOutboundLeavesTheBadCopy) {
    RetossHandlers handlers{[&](BadBoardMessage& bad) { return toss(bad); }, [] { return false; }};
    EXPECT_EQ(retossBadBoard(base, work, handlers), -1);
    EXPECT_TRUE(hudsonCloseWrite(base, HudsonFiles::real));
    expectInfoMatchesHeaders();
    // Four records is the size before the run, so no copy made by toss outlives the close.
    EXPECT_EQ(read("msghdr.bbs").size(), 4u * 187);
    EXPECT_EQ(u16At(read("msginfo.bbs"), 6 + 2 * (kBadBoard - 1)), 3);
}

}  // namespace
