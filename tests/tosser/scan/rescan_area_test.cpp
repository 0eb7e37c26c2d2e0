// AreaMgr rescans of a Hudson board and a JAM base for one node, read back from the packet they wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/message/message_record.h"
#include "common/message/msgid_serial.h"
#include "config/config_record.h"
#include "config/directory_setting.h"
#include "config/records/area_record.h"
#include "config/records/node_record.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_reader.h"
#include "msgbase/hudson/hudson_records.h"
#include "msgbase/hudson/hudson_writer.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_records.h"
#include "msgbase/jam/jam_write.h"
#include "platform/file_handle.h"
#include "support/message_builder.h"
#include "support/temp_dir.h"
#include "tosser/areas/area_table.h"
#include "tosser/areas/seenby_rebuild.h"
#include "tosser/scan/rescan_area.h"
#include "transport/packets/outbound_packets.h"
#include "transport/packets/packet_reader.h"

namespace {

constexpr uint16_t kEchoBoard = 10;
constexpr uint16_t kOtherBoard = 11;
// Has a different net from the first AKA, 2:5020/999, so its entry in SEEN-BY gets its own net
// number.
const FtnAddress kNode{2, 280, 5, 0};

// echomail.jam beside the bases.
JamSettings jamSettingsIn(const TempDir& tmp) {
    JamSettings settings;
    settings.messageBaseDir = tmp.path() + "/";
    return settings;
}

class RescanAreaTest : public ::testing::Test {
protected:
    RescanAreaTest() : out(config, table.links, serial) {}

    // Gives every test two AKAs, an active type 2+ node and one area of each kind: Hudson, JAM and
    // pass-through. Boards 1 to 3 go to bad, duplicate and netmail messages, clear of echo boards
    // 10 and 11.
    void SetUp() override {
        EXPECT_TRUE(setDirectorySetting(config.messageBasePath, tmp.path()));
        config.akaList[0].address = {2, 5020, 999, 0};
        config.akaList[1].address = {1, 100, 5, 0};
        config.badBoard = 1;
        config.dupBoard = 2;
        config.maxMsgSizeKb = 64;
        for (int a = 0; a < kAkaCount; ++a) config.netmailBoard[a] = 3;
        hudson.setSharing(BaseSharing::off);

        node.node = kNode;
        node.capability = kNodeType2Plus;
        node.options = kNodeActive;
        std::filesystem::create_directory(tmp.file("out"));
        out.outboundDir = tmp.file("out") + "/";
        out.inboundDir = out.outboundDir;

        // Added first, so it is table.areas[0], which a later test relies on to change its origin
        // AKA.
        addArea("HUDSON.ECHO", kEchoBoard, "");
        addArea("JAM.ECHO", 0, tmp.file("jamecho"));
        addArea("PASS.THRU", 0, "");
    }

    // Closes a writer that a test left open, for instance when a fatal assertion ended it between
    // open and close.
    void TearDown() override {
        if (hudsonWriterOpen(hudson)) {
            EXPECT_TRUE(hudsonCloseWrite(hudson, HudsonFiles::real));
        }
    }

    // The two storage arguments decide the kind of area: a board number makes it Hudson, a path
    // makes it JAM, and board 0 with an empty path makes it pass-through.
    void addArea(const std::string& tag, uint16_t board, const std::string& jamPath) {
        AreaEntry area;
        area.areaTag = tag;
        area.board = board;
        area.jamPath = jamPath;
        area.options = kAreaActive;
        area.originAka = 0;
        table.addArea(std::move(area));
    }

    // Builds the message in the fixture's one buffer, so a second call overwrites the first
    // message. rescan() hands the same buffer to rescanArea, so a sample has to be written to a
    // base before a rescan starts. SEEN-BY and PATH sit in their own fields here, not in the text.
    MessageRecord& sample(const std::string& subject) {
        return fillMessage(buffer, {.from = "Sender",
                                    .to = "All",
                                    .subject = subject,
                                    .date = {2024, 5, 4, 12},
                                    .text = "Text of " + subject + "\r--- \r * Origin: Far away (2:5020/1000)\r",
                                    .seenBy = "SEEN-BY: 5020/999 1000\r",
                                    .path = "\x01PATH: 5020/1000\r"});
    }

    // Hudson messages in this record order, each on its board, named "<board>-<n>" counting per board.
    void writeHudson(const std::vector<uint16_t>& boards) {
        hudsonOpenWrite(hudson, HudsonFiles::real);
        // Indexed by board number, so boards {10, 10, 11} give the subjects 10-1, 10-2 and 11-1.
        int counts[256] = {};
        for (uint16_t board : boards)
            ASSERT_EQ(hudsonWriteMessage(hudson, sample(std::to_string(board) + "-" + std::to_string(++counts[board])),
                                         board, SeenByPath::keep),
                      0);
        // Written messages stay buffered until this commit; a rescan reads what is in the files.
        ASSERT_EQ(hudsonCommit(hudson, HudsonFiles::real), 0);
        EXPECT_TRUE(hudsonCloseWrite(hudson, HudsonFiles::real));
    }

    // Returns what rescanArea returns: the number of messages sent, or -1. Console output is kept
    // for the tests to search. The two replies are not cleared here, so a test that calls this
    // more than once clears them itself where it matters.
    int rescan(const std::string& tag, unsigned maxCount) {
        RescanContext context{table, out, work, buffer, hudson, jam};
        testing::internal::CaptureStdout();
        const int result = rescanArea(context, node, tag, maxCount, &firstReply, &secondReply);
        console = testing::internal::GetCapturedStdout();
        return result;
    }

    // The directory gives its entries in no fixed order, so callers use just the count or the
    // single name.
    std::vector<std::string> outboundFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out.outboundDir))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // The messages of the one packet written, as the packet reader finds them.
    std::vector<MessageRecord> packetMessages() {
        std::vector<MessageRecord> result;
        const std::vector<std::string> names = outboundFiles();
        EXPECT_EQ(names.size(), 1u);
        // ASSERT macros cannot be used in a function that returns a value, so a wrong count is
        // reported by the EXPECT above and this return keeps names[0] from being read in an empty
        // list.
        if (names.size() != 1) return result;
        PacketReader reader(config, [](const FtnAddress&) { return nullptr; });
        EXPECT_EQ(reader.openPacket(out.outboundDir + names[0], PacketTrust::trusted), kPacketOk);
        EXPECT_EQ(reader.info().destination, kNode);
        MessageRecord m(64);
        while (reader.readPackedMessage(m) == 0) result.push_back(m);
        reader.closePacket();
        return result;
    }

    std::vector<std::string> subjects() {
        std::vector<std::string> s;
        for (const MessageRecord& m : packetMessages()) s.emplace_back(m.subject.view());
        return s;
    }

    // Both ends are included: named(10, 22, 24) gives 10-22, 10-23 and 10-24.
    static std::vector<std::string> named(uint16_t board, int first, int last) {
        std::vector<std::string> s;
        for (int n = first; n <= last; ++n) s.push_back(std::to_string(board) + "-" + std::to_string(n));
        return s;
    }

    // The declaration order matters, as members are built from top to bottom. hudson takes config,
    // out takes config, table.links and serial, and jam takes its directory from tmp, so each has
    // to stay below what it is built from.
    TempDir tmp;
    ConfigRecord config{};
    HudsonBase hudson{config, 0};
    AreaTable table;
    MsgIdSerialState serial;
    PacketOutput out;
    SeenByWork work;
    MessageRecord buffer{64};
    NodeRecord node{};
    std::string firstReply;
    std::string secondReply;
    std::string console;
    JamBases jam{jamSettingsIn(tmp)};
};

// 25 on the echo board with 5 of another board in between.
std::vector<uint16_t> mixedBoards() {
    std::vector<uint16_t> boards;
    for (int n = 1; n <= 25; ++n) {
        boards.push_back(kEchoBoard);
        // An entry for the other board follows echo messages 5, 10, 15, 20 and 25. Echo message n
        // is therefore record n - 1 + (n - 1) / 5, counted from 0: message 6 is record 6 and
        // message 25 is record 28. Record 29, the last of the 30, belongs to the other board, so
        // the end of the file is not the end of the echo board.
        if (n % 5 == 0) boards.push_back(kOtherBoard);
    }
    return boards;
}

}  // namespace

// first is the lowest message number expected. With maxCount 10 the messages are 16 to 25, which
// is 26 - 16 = 10 of them. A limit equal to the board's 25 messages and kRescanAll both start at
// 1.
TEST_F(RescanAreaTest, HudsonSendsTheLastMessagesOfTheBoardInFileOrder) {
    struct Case {
        unsigned maxCount;
        int first;
    } cases[] = {{10, 16}, {1, 25}, {25, 1}, {kRescanAll, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxCount);
        // Each case needs an empty outbound directory, since packetMessages accepts exactly one
        // file, and new base files, since writing to the old ones would add another 30 records.
        std::filesystem::remove_all(out.outboundDir);
        std::filesystem::create_directory(out.outboundDir);
        for (const char* name : {"msghdr.bbs", "msgtxt.bbs", "msgidx.bbs", "msgtoidx.bbs", "msginfo.bbs"})
            std::filesystem::remove(tmp.file(name));
        firstReply.clear();
        writeHudson(mixedBoards());
        EXPECT_EQ(rescan("HUDSON.ECHO", c.maxCount), 26 - c.first);
        EXPECT_EQ(subjects(), named(kEchoBoard, c.first, 25));
        EXPECT_EQ(firstReply, "Rescanned " + std::to_string(26 - c.first) + " messages in area HUDSON.ECHO\r");
    }
}

TEST_F(RescanAreaTest, HudsonDeletedMessagesAreNotCounted) {
    writeHudson(mixedBoards());
    // Delete the last message of the board as a BBS would: index entry -1, header flag, active count.
    File idx = File::opened(tmp.file("msgidx.bbs"), kOpenReadWrite);
    File hdr = File::opened(tmp.file("msghdr.bbs"), kOpenReadWrite);
    File info = File::opened(tmp.file("msginfo.bbs"), kOpenReadWrite);
    const uint32_t last = 28;  // record of "10-25"
    // Headers are 187 bytes each, so record 28 starts at byte 5236. The subject is checked before
    // anything is changed, so a different record order in mixedBoards fails here and does not
    // delete the wrong message.
    HudsonHeader h{};
    ASSERT_TRUE(hdr.readFullyAt(&h, sizeof h, int64_t{last} * 187));
    ASSERT_EQ(hudsonText(h.subject), "10-25");
    h.msgAttr |= kHudsonDeleted;
    ASSERT_TRUE(hdr.writeFullyAt(&h, sizeof h, int64_t{last} * 187));
    // Index entries are 3 bytes each and run parallel to the headers, so the same record number
    // gives byte 84.
    const HudsonIndex gone{-1, kEchoBoard};
    ASSERT_TRUE(idx.writeFullyAt(&gone, sizeof gone, int64_t{last} * 3));
    HudsonInfo counts{};
    ASSERT_TRUE(info.readFullyAt(&counts, sizeof counts, 0));
    // The board's active count goes from 25 to 24, in step with the index and the header.
    --hudsonBoardCount(counts, kEchoBoard);
    ASSERT_TRUE(info.writeFullyAt(&counts, sizeof counts, 0));

    // The deleted message uses up none of the three: 22 to 24 are sent, not just 23 and 24.
    EXPECT_EQ(rescan("HUDSON.ECHO", 3), 3);
    EXPECT_EQ(subjects(), named(kEchoBoard, 22, 24));
}

TEST_F(RescanAreaTest, MessageCarriesTheRescanHeaderAndSeenByPathForTheNode) {
    table.areas[0].originAka = 1;  // 1:100/5
    writeHudson({kEchoBoard});
    ASSERT_EQ(rescan("HUDSON.ECHO", 5), 1);
    const std::vector<MessageRecord> messages = packetMessages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string& text = messages[0].text;
    // Searching backwards from position 0 can match only at the very start, so the check below
    // means "begins with". The origin AKA chosen above, not the first one, has to appear in the
    // stamp.
    const std::string stampStart = "AREA:HUDSON.ECHO\r\x01RESCANNED 1:100/5 @";
    ASSERT_EQ(text.rfind(stampStart, 0), 0u) << text;
    // "@YYYYMMDD.HHMMSS.mmm.UTC " and the program identification up to the CR.
    const std::string stamp = text.substr(stampStart.size(), 24);
    // Counted from 0 behind the @, the date fills 0 to 7, the time 9 to 14 and the milliseconds 16
    // to 18; the zone takes the last five of the 24 characters.
    EXPECT_EQ(stamp[8], '.') << stamp;
    EXPECT_EQ(stamp[15], '.') << stamp;
    EXPECT_EQ(stamp.substr(19), ".UTC ");
    const size_t lineEnd = text.find('\r', stampStart.size());
    // The identification begins 24 characters in, so a CR beyond 26 means that it has at least
    // three characters.
    EXPECT_GT(lineEnd, stampStart.size() + 26);
    EXPECT_EQ(text.substr(lineEnd + 1, 15), "Text of 10-1\r--");
    // The stored lines were SEEN-BY 5020/999 1000 and PATH 5020/1000. The sending AKA 100/5 and
    // the node 280/5 are merged into the first in sorted order, and the AKA alone is added at the
    // end of the second.
    EXPECT_NE(text.find("SEEN-BY: 100/5 280/5 5020/999 1000\r\x01PATH: 5020/1000 100/5\r"), std::string::npos) << text;
    EXPECT_EQ(messages[0].origin.net, 100);
    EXPECT_EQ(messages[0].origin.node, 5);
    EXPECT_EQ(messages[0].destination.net, 280);
    EXPECT_EQ(messages[0].destination.node, 5);
}

TEST_F(RescanAreaTest, TinySeenByWhenTheNodeAsksForIt) {
    node.options |= kNodeTinySeenBy;
    writeHudson({kEchoBoard});
    ASSERT_EQ(rescan("HUDSON.ECHO", 5), 1);
    const std::vector<MessageRecord> messages = packetMessages();
    ASSERT_EQ(messages.size(), 1u);
    // Only the node and our own address are left; 5020/1000 from the stored line is gone.
    EXPECT_NE(messages[0].text.find("\rSEEN-BY: 280/5 5020/999\r\x01PATH:"), std::string::npos) << messages[0].text;
}

// Covers a rescan asked for while the run is still writing to the same Hudson base. The third
// message is only in the writer's buffer, so the rescan finds the two committed ones, and the
// buffer has to survive it.
TEST_F(RescanAreaTest, HudsonWriterOfTheRunIsSetAsideAndRestored) {
    writeHudson({kEchoBoard, kEchoBoard});
    hudsonOpenWrite(hudson, HudsonFiles::real);
    ASSERT_EQ(hudsonWriteMessage(hudson, sample("buffered"), kEchoBoard, SeenByPath::keep), 0);
    EXPECT_EQ(rescan("HUDSON.ECHO", kRescanAll), 2);
    EXPECT_EQ(subjects(), named(kEchoBoard, 1, 2));
    // The writer goes on with its buffered message as if nothing had happened.
    ASSERT_EQ(hudsonCommit(hudson, HudsonFiles::real), 0);
    EXPECT_TRUE(hudsonCloseWrite(hudson, HudsonFiles::real));
    // Two headers from before and the buffered one make 3 * 187 = 561 bytes: nothing was lost or
    // written twice.
    EXPECT_EQ(std::filesystem::file_size(tmp.file("msghdr.bbs")), 3u * 187);
    EXPECT_EQ(hudsonCommittedInfo(hudson).totalMsgs, 3);
}

// No Hudson message has been written, so there are no base files. That is a failure, unlike an
// existing base with no messages for the board, which gives 0 and a reply.
TEST_F(RescanAreaTest, MissingHudsonFilesGiveMinusOne) {
    EXPECT_EQ(rescan("HUDSON.ECHO", 10), -1);
    EXPECT_TRUE(firstReply.empty());
    EXPECT_TRUE(outboundFiles().empty());
}

TEST_F(RescanAreaTest, JamRemovedAndDeletedMessagesAreNotSent) {
    const std::string base = tmp.file("jamecho");
    for (int n = 1; n <= 8; ++n) {
        MessageRecord& m = sample("jam-" + std::to_string(n));
        // The control lines are moved into the text for the JAM writer, and the fields are cleared
        // so that they are not passed twice.
        m.text += m.seenBy + m.path;
        m.seenBy.clear();
        m.path.clear();
        ASSERT_TRUE(jamWriteMessage(jam, base, m, MessageSource::received));
    }
    // Closed before the files are changed by hand, so that the rescan opens the base anew and sees
    // the changes.
    jam.closeAll();
    File jdx = File::opened(base + ".jdx", kOpenReadWrite);
    File jhr = File::opened(base + ".jhr", kOpenReadWrite);
    JamBaseHeader baseHeader{};
    ASSERT_TRUE(jhr.readFullyAt(&baseHeader, sizeof baseHeader, 0));
    ASSERT_EQ(baseHeader.activeMsgs, 8u);
    // Message 3 removed from the index, message 7 deleted: two fewer active.
    const JamIndexRecord removed{kJamNoCrc, kJamRemovedHeader};
    ASSERT_TRUE(jdx.writeFullyAt(&removed, sizeof removed, 2 * int64_t{sizeof removed}));
    // Entry 6, counted from 0, is message 7. The index gives the place of its header, which has no
    // fixed position of its own as a Hudson header has.
    JamIndexRecord seventh{};
    ASSERT_TRUE(jdx.readFullyAt(&seventh, sizeof seventh, 6 * int64_t{sizeof seventh}));
    JamMessageHeader header{};
    ASSERT_TRUE(jhr.readFullyAt(&header, sizeof header, seventh.hdrOffset));
    header.attribute |= kJamAttrDeleted;
    ASSERT_TRUE(jhr.writeFullyAt(&header, sizeof header, seventh.hdrOffset));
    baseHeader.activeMsgs = 6;
    ASSERT_TRUE(jhr.writeFullyAt(&baseHeader, sizeof baseHeader, 0));

    // Messages 1, 2, 4, 5, 6 and 8 are left, so the last three are 5, 6 and 8. Neither kind of gap
    // may count towards the limit.
    EXPECT_EQ(rescan("JAM.ECHO", 3), 3);
    EXPECT_NE(console.find("Scanning for messages in JAM area: JAM.ECHO"), std::string::npos);
    const std::vector<MessageRecord> messages = packetMessages();
    std::vector<std::string> got;
    for (const MessageRecord& m : messages) got.emplace_back(m.subject.view());
    EXPECT_EQ(got, (std::vector<std::string>{"jam-5", "jam-6", "jam-8"}));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].text.rfind("AREA:JAM.ECHO\r\x01RESCANNED 2:5020/999 @", 0), 0u);
    // 5020/999 is already in the stored SEEN-BY and is not repeated; only 280/5 is new. In PATH
    // our address follows another of net 5020, so it is written as 999 without its net.
    EXPECT_NE(messages[0].text.find("SEEN-BY: 280/5 5020/999 1000\r\x01PATH: 5020/1000 999\r"), std::string::npos)
        << messages[0].text;
    EXPECT_EQ(secondReply, "Rescanned 3 messages in area JAM.ECHO\r");
}

TEST_F(RescanAreaTest, PassThroughUnknownAndNoMessages) {
    // A known area with nothing stored gives 0 and an explanation in both replies, whereas an
    // unknown tag gives -1 and no reply at all.
    EXPECT_EQ(rescan("PASS.THRU", 10), 0);
    EXPECT_EQ(firstReply, "Can't rescan pass-through area PASS.THRU\r");
    EXPECT_EQ(secondReply, firstReply);
    EXPECT_NE(console.find("Can't rescan pass-through area PASS.THRU"), std::string::npos);

    firstReply.clear();
    EXPECT_EQ(rescan("NO.SUCH.AREA", 10), -1);
    EXPECT_EQ(rescan("hudson.echo", 10), -1);  // tags compare exactly
    EXPECT_TRUE(firstReply.empty());

    // The base now exists but holds nothing for the echo board, which is a normal result of 0 with
    // a reply.
    writeHudson({kOtherBoard});
    EXPECT_EQ(rescan("HUDSON.ECHO", 10), 0);
    EXPECT_EQ(firstReply, "Rescanned 0 messages in area HUDSON.ECHO\r");
    EXPECT_TRUE(outboundFiles().empty());  // no packet is left for nothing
}
