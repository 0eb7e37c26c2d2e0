/*
 * Checks the packet writer on real files in a temporary directory and reads the results back with
 * the packet reader. A test fills the fixture's shared message, and writeEchomail gathers it for
 * the links whose bits are set. flushLinkPackets puts the gathered bytes into the packet files,
 * commitPackets makes them count, and closeAllPackets cuts off what was not committed and hands
 * the remaining packets over. That order matters: closing without a commit is how the tests play
 * an inbound packet that failed.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "common/message/message_record.h"
#include "config/config_options.h"
#include "config/records/area_record.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "support/message_builder.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "tosser/routing_fixture.h"
#include "transport/links/export_map.h"
#include "transport/packets/packet_reader.h"
#include "transport/packets/packet_writer.h"
#include "transport/packets/product_names.h"

namespace {

// Directory iteration has no defined order, so the names are sorted to make an index into the
// result repeatable. They come without their directory.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Two links to write to, which the tests address by index: 0 is 280/5 with a packet password, 1 is
// 280/6 with kNodeStoneAge and reformatted dates. The fixture must stay where it was built,
// because the handOver callback stored in out captures its address.
struct WriterFixture : RoutingFixture {
    WriterFixture() : out(config, links, serial) {
        std::filesystem::create_directory(dir.file("out"));
        std::filesystem::create_directory(dir.file("in"));
        // The trailing slash is needed because file names are appended to the directory as they
        // are, as in read().
        out.outboundDir = dir.file("out") + "/";
        out.inboundDir = dir.file("in") + "/";
        out.runStart = 1700000000;
        out.handOver = [this](LinkEntry& link, const std::string& path) {
            // The index comes from pointer subtraction, so it is right only while link is an
            // element of links itself and not a copy.
            handedOver.push_back({static_cast<size_t>(&link - &links[0]), path});
            return keepPacketForRetry(link, path);
        };
        addNode({2, 280, 5, 0}).packetPwd.set("SECRET");
        addNode({2, 280, 6, 0}, kNodeStoneAge, kNodeActive | kNodeReformatDate);
        bits.set(static_cast<size_t>(addLink({2, 280, 5, 0})), kLinkNormal);
        bits.set(static_cast<size_t>(addLink({2, 280, 6, 0})), kLinkNormal);
    }

    // Refills the one shared message and returns a reference to it, so a later call overwrites
    // what an earlier one returned. writeEchomail changes the text in place, which is why the
    // tests refill before the next write. The body is followed by a surplus CR and LF on purpose,
    // to show that the writer trims the end.
    MessageRecord& echomail(const std::string& body) {
        return fillMessage(message, {.from = "Joe Sender",
                                     .to = "All",
                                     .subject = "Test",
                                     .dateText = "05 Mar 24  13:07:09",
                                     .date = {2024, 3, 5, 13, 7, 9},
                                     .origin = {2, 5020, 999, 0},
                                     .destination = {2, 280, 5, 0},
                                     .text = "AREA:TEST.ECHO\r" + body + "\r\r\n",
                                     .seenBy = "SEEN-BY: 280/5 6 5020/999\r",
                                     .tinySeenBy = "SEEN-BY: 5020/999\r",
                                     .path = "\x01PATH: 5020/1 999\r",
                                     .ownPath = "\x01PATH: 5020/999\r"});
    }

    std::vector<std::string> packets() { return filesIn(out.outboundDir); }
    // The file name of the i-th packet handed over, as it waits for a retry.
    std::string handed(size_t i) { return std::string(fileNamePart(packetRetryName(handedOver.at(i).second))); }
    std::string read(const std::string& name) { return readFile(out.outboundDir + name); }

    // The messages of a packet as the packet reader finds them.
    std::vector<std::string> texts(const std::string& name, PacketInfo* info = nullptr) {
        // The lookup finds no node for any address, so the packets are read without node settings.
        PacketReader reader(config, [](const FtnAddress&) { return nullptr; });
        std::vector<std::string> result;
        // A packet that cannot be opened gives an empty list and leaves info untouched, so callers
        // check the size before they index.
        if (reader.openPacket(out.outboundDir + name, PacketTrust::trusted) != kPacketOk) return result;
        if (info) *info = reader.info();
        MessageRecord m(45);
        while (reader.readPackedMessage(m) == 0) result.push_back(m.text);
        reader.closePacket();
        return result;
    }

    // One packet is left, cut back to the committed length plus its end mark, holding one
    // message with text.
    void expectOnlyCommittedPacket(uint32_t committed, const std::string& text) {
        // A failed ASSERT returns from this helper only, and the calling test goes on. ASSERT also
        // requires the helper to return void.
        std::vector<std::string> names = packets();
        ASSERT_EQ(names.size(), 1u);
        // The committed length does not count the two zero bytes that end a packet: with 300 bytes
        // committed the closed file has 302.
        EXPECT_EQ(fileSize(out.outboundDir + names[0]), committed + 2);
        std::vector<std::string> found = texts(names[0]);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NE(found[0].find(text), std::string::npos);
    }

    TempDir dir;
    // Members are constructed in the order of declaration, so serial has to stand before out,
    // whose constructor receives it.
    MsgIdSerialState serial;
    PacketOutput out;
    ExportBits bits;
    MessageRecord message{45};
    // Link index and path of each packet in the order of the hand-over, with the path as it was
    // before the rename to the retry name.
    std::vector<std::pair<size_t, std::string>> handedOver;
};

}  // namespace

TEST(PacketWriter, EchomailReachesEveryLinkWithItsSeenByAndDate) {
    WriterFixture f;
    ASSERT_EQ(writeEchomail(f.out, f.echomail("Hello"), kAreaTinyPath, f.bits), 0);
    // The text ends with exactly one CR; SEEN-BY and PATH did not stay in it.
    EXPECT_EQ(f.message.text, "AREA:TEST.ECHO\rHello\r");
    ASSERT_EQ(commitPackets(f.out), 0);
    ASSERT_EQ(closeAllPackets(f.out), 0);
    ASSERT_EQ(f.packets().size(), 2u);
    ASSERT_EQ(f.handedOver.size(), 2u);
    EXPECT_EQ(f.handedOver[0].first, 0u);
    EXPECT_EQ(f.links[0].msgsSent, 1);
    // The time is the runStart set in the fixture, not the clock, so it can be compared exactly.
    EXPECT_EQ(f.links[0].node->lastSent, 1700000000u);
    std::string names[2];
    for (int i = 0; i < 2; ++i) {
        // Without a bundler the packets wait under their retry names.
        names[i] = f.handed(i);
        // The name is eight characters long, so the extension with its dot starts at index 8.
        EXPECT_EQ(names[i].substr(8), ".QQQ");
        PacketInfo info;
        std::vector<std::string> texts = f.texts(names[i], &info);
        ASSERT_EQ(texts.size(), 1u);
        // Tiny Path: only the own address as PATH.
        EXPECT_EQ(texts[0], "AREA:TEST.ECHO\rHello\rSEEN-BY: 280/5 6 5020/999\r\x01PATH: 5020/999\r");
        EXPECT_EQ(info.origin.net, 5020);
        EXPECT_EQ(info.origin.node, 999);
        EXPECT_EQ(info.productCode, kOwnProductCode);
    }
    // The first link is type 2+ with a password, the second type 2 with reformatted dates.
    std::string first = f.read(names[0]);
    std::string second = f.read(names[1]);
    // Stops the test on a packet that holds no more than a header, before the header copies and
    // the searches below.
    ASSERT_GT(first.size(), kPacketHeaderSize);
    ASSERT_GT(second.size(), kPacketHeaderSize);
    PacketHeader h1, h2;
    std::memcpy(&h1, first.data(), sizeof h1);
    std::memcpy(&h2, second.data(), sizeof h2);
    EXPECT_EQ(decodePacketHeader(h1).variant, PacketVariant::type2Plus);
    EXPECT_EQ(decodePacketHeader(h1).destination, (FtnAddress{2, 280, 5, 0}));
    // The field is eight bytes filled up with zeros: SECRET takes six, two remain. The explicit
    // length is needed because a string built from the literal alone would end at the first zero.
    EXPECT_EQ(std::string(h1.password, 8), std::string("SECRET\0\0", 8));
    // The copy holds the capability word with its two bytes swapped, so a word of 0x0001 appears
    // as 0x0100. The type 2 header below has zero in both.
    EXPECT_EQ(h1.capabilityCopy, 0x0100);
    EXPECT_EQ(h2.capabilityWord, 0);
    EXPECT_EQ(h2.capabilityCopy, 0);
    EXPECT_EQ(h2.destNode, 6);
    // Date, recipient, sender and subject, each ended by a zero byte: 20 + 4 + 11 + 5 = 40. Both
    // packets must hold the same string, since the date text and the date fields of the message
    // name the same moment.
    const std::string strings("05 Mar 24  13:07:09\0All\0Joe Sender\0Test\0", 40);
    EXPECT_NE(first.find(strings), std::string::npos);
    EXPECT_NE(second.find(strings), std::string::npos);
    EXPECT_EQ(first.substr(first.size() - 2), std::string(2, '\0'));
}

TEST(PacketWriter, TinySeenByFromAreaOrNode) {
    WriterFixture f;
    f.nodes[1].options |= kNodeTinySeenBy;
    // The area passes no options, so the difference between the two packets comes from the node
    // flag alone.
    ASSERT_EQ(writeEchomail(f.out, f.echomail("Hi"), 0, f.bits), 0);
    EXPECT_EQ(commitPackets(f.out), 0);
    EXPECT_EQ(closeAllPackets(f.out), 0);
    ASSERT_EQ(f.handedOver.size(), 2u);
    ASSERT_EQ(f.texts(f.handed(0)).size(), 1u);
    ASSERT_EQ(f.texts(f.handed(1)).size(), 1u);
    EXPECT_NE(f.texts(f.handed(0))[0].find("SEEN-BY: 280/5 6 5020/999\r"), std::string::npos);
    // Searching from the end of the body proves that the short line follows directly, with no full
    // SEEN-BY line before it.
    EXPECT_NE(f.texts(f.handed(1))[0].find("Hi\rSEEN-BY: 5020/999\r"), std::string::npos);
}

TEST(PacketWriter, PassiveNodeGetsOnlyMailToItsSysop) {
    WriterFixture f;
    // Neither node has kNodeActive now. Both sysops are called Ann, so kNodeNoSysopMail alone
    // decides why link 1 gets nothing.
    f.nodes[0].options = 0;
    f.nodes[0].sysopName.set("Ann");
    f.nodes[1].options = kNodeNoSysopMail;
    f.nodes[1].sysopName.set("Ann");
    f.echomail("For all");
    ASSERT_EQ(writeEchomail(f.out, f.message, 0, f.bits), 0);
    f.echomail("For Ann");
    // Written in lower case to show that the comparison with the sysop name ignores case.
    f.message.toName.set("ann");
    ASSERT_EQ(writeEchomail(f.out, f.message, 0, f.bits), 0);
    EXPECT_EQ(f.links[0].msgsSent, 1);
    EXPECT_EQ(f.links[1].msgsSent, 0);
    EXPECT_EQ(commitPackets(f.out), 0);
    EXPECT_EQ(closeAllPackets(f.out), 0);
    ASSERT_EQ(f.packets().size(), 1u);
    EXPECT_EQ(f.texts(f.packets()[0]).size(), 1u);
}

TEST(PacketWriter, UncommittedDataIsCutBack) {
    WriterFixture f;
    ExportBits one;
    one.set(0, kLinkNormal);
    ASSERT_EQ(writeEchomail(f.out, f.echomail("committed"), 0, one), 0);
    ASSERT_EQ(commitPackets(f.out), 0);
    const uint32_t committed = f.links[0].packet.committedLength;
    // The next inbound packet writes two messages and fails.
    ASSERT_EQ(writeEchomail(f.out, f.echomail("lost 1"), 0, one), 0);
    ASSERT_EQ(writeEchomail(f.out, f.echomail("lost 2"), 0, f.bits), 0);
    // Without the flush the new messages could still be only gathered in memory, and closing would
    // have nothing to cut from the file.
    ASSERT_TRUE(flushLinkPackets(f.out));
    EXPECT_GT(fileSize(f.links[0].packet.currentName), committed);
    ASSERT_EQ(closeAllPackets(f.out), 0);
    // Link 1 had nothing committed: no file is left for it.
    f.expectOnlyCommittedPacket(committed, "committed");
}

// Packets stay open from one inbound packet to the next: each one's messages are still committed, in order,
// also across the write chunk.
TEST(PacketWriter, MessagesOfEveryInboundPacketAreCommittedInOrder) {
    WriterFixture f;
    ExportBits one;
    one.set(0, kLinkNormal);
    // Three such bodies plus their headers bring the file past one write chunk in the third round,
    // while a single round stays below it.
    const std::string big(kPacketWriteChunk / 3, 'b');
    for (const char* text : {"first", "second", "third"}) {
        ASSERT_EQ(writeEchomail(f.out, f.echomail(text + big), 0, one), 0);
        ASSERT_EQ(writeEchomail(f.out, f.echomail(std::string(text) + " again"), 0, one), 0);
        ASSERT_TRUE(flushLinkPackets(f.out));
        ASSERT_EQ(commitPackets(f.out), 0);
    }
    ASSERT_EQ(closeAllPackets(f.out), 0);
    // One hand-over for three rounds: a commit does not close the packet, and the next round
    // appends to it.
    ASSERT_EQ(f.handedOver.size(), 1u);
    const std::vector<std::string> found = f.texts(f.handed(0));
    ASSERT_EQ(found.size(), 6u);
    // Each round adds two messages, so indexes 0, 2 and 4 are the big ones and 1, 3 and 5 the
    // short ones. A find result of 0 checks the beginning only, because SEEN-BY and PATH follow
    // the body.
    EXPECT_EQ(found[0].find("AREA:TEST.ECHO\rfirstbbb"), 0u);
    EXPECT_EQ(found[3].find("AREA:TEST.ECHO\rsecond again\r"), 0u);
    EXPECT_EQ(found[5].find("AREA:TEST.ECHO\rthird again\r"), 0u);
}

// Messages gathered for a link that cannot be written: the flush says so and the commit keeps what it had.
TEST(PacketWriter, FailedWriteOfGatheredMessagesIsReported) {
    WriterFixture f;
    ExportBits one;
    one.set(0, kLinkNormal);
    ASSERT_EQ(writeEchomail(f.out, f.echomail("committed"), 0, one), 0);
    ASSERT_TRUE(flushLinkPackets(f.out));
    ASSERT_EQ(commitPackets(f.out), 0);
    const uint32_t committed = f.links[0].packet.committedLength;
    // Still succeeds, because a short message is only gathered here. The error can first appear in
    // the flush.
    ASSERT_EQ(writeEchomail(f.out, f.echomail("lost"), 0, one), 0);
    f.links[0].packet.handle = File::opened(f.links[0].packet.currentName, kOpenRead);  // writes now fail
    EXPECT_FALSE(flushLinkPackets(f.out));
    ASSERT_EQ(closeAllPackets(f.out), 0);
    f.expectOnlyCommittedPacket(committed, "committed");
}

TEST(PacketWriter, SizeLimitStartsANewPacket) {
    WriterFixture f;
    f.config.maxPktSizeKb = 1;
    ExportBits one;
    one.set(0, kLinkNormal);
    // With its strings, SEEN-BY and PATH each message takes about 515 bytes. After the packet
    // header the first ends near 570 and the second near 1090, so only the second passes the
    // limit.
    const std::string body(400, 'x');
    ASSERT_EQ(writeEchomail(f.out, f.echomail(body), 0, one), 0);
    const std::string firstName = f.links[0].packet.currentName;
    ASSERT_EQ(writeEchomail(f.out, f.echomail(body), 0, one), 0);  // passes 1000 bytes
    // An empty name means that no packet is open: the full one has moved to finished, and the next
    // message starts another.
    EXPECT_TRUE(f.links[0].packet.currentName.empty());
    ASSERT_EQ(f.links[0].packet.finished.size(), 1u);
    ASSERT_EQ(writeEchomail(f.out, f.echomail("third"), 0, one), 0);
    EXPECT_NE(f.links[0].packet.currentName, firstName);
    ASSERT_EQ(commitPackets(f.out), 0);
    // The commit already gives a finished packet its retry name, while the open one keeps its
    // working name until it is closed.
    EXPECT_TRUE(f.links[0].packet.finished[0].committedName);
    EXPECT_EQ(f.links[0].packet.finished[0].path.substr(f.out.outboundDir.size() + 8), ".QQQ");
    ASSERT_EQ(closeAllPackets(f.out), 0);
    ASSERT_EQ(f.handedOver.size(), 2u);
    std::string older = f.handed(0);
    // Only the extension changes in the rename. The eight characters before it stay, which shows
    // that the older packet is handed over first.
    EXPECT_EQ(older.substr(0, 8), firstName.substr(f.out.outboundDir.size(), 8));
    EXPECT_EQ(f.texts(older).size(), 2u);
    EXPECT_EQ(f.packets().size(), 2u);
}

TEST(PacketWriter, FinishedPacketOfAFailedInboundPacketIsDeleted) {
    WriterFixture f;
    f.config.maxPktSizeKb = 1;
    ExportBits one;
    one.set(0, kLinkNormal);
    // One message is enough to pass the limit, so the packet is finished before any commit.
    // Closing then has to delete it and not hand it over.
    ASSERT_EQ(writeEchomail(f.out, f.echomail(std::string(1200, 'y')), 0, one), 0);
    ASSERT_EQ(f.links[0].packet.finished.size(), 1u);
    ASSERT_TRUE(flushLinkPackets(f.out));
    ASSERT_EQ(closeAllPackets(f.out), 0);
    EXPECT_TRUE(f.packets().empty());
    EXPECT_TRUE(f.handedOver.empty());
}

TEST(PacketWriter, WriteFailureKeepsWhatWasCommitted) {
    WriterFixture f;
    ExportBits one;
    one.set(0, kLinkNormal);
    ASSERT_EQ(writeEchomail(f.out, f.echomail("safe"), 0, one), 0);
    ASSERT_EQ(commitPackets(f.out), 0);
    const uint32_t committed = f.links[0].packet.committedLength;
    EXPECT_TRUE(f.links[0].packet.handle.close());  // else this process's lock stays on it beside the child's
    // The file system refuses to let the packet grow (as a full disk would).
    int code = inChild([&] {
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // the writer can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The 100 spare bytes leave room for the two-byte end mark, but not for either of the
        // messages below.
        rlimit limit{committed + 100, committed + 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Gathered, the failure shows when it is written; a message past the write chunk fails at once.
        if (writeEchomail(f.out, f.echomail(std::string(3000, 'z')), 0, one) != 0) return 10;
        if (flushLinkPackets(f.out)) return 11;
        if (writeEchomail(f.out, f.echomail(std::string(kPacketWriteChunk + 10, 'z')), 0, one) != 1) return 12;
        return closeAllPackets(f.out) == 0 ? 0 : 13;
    });
    ASSERT_EQ(code, 0);
    f.expectOnlyCommittedPacket(committed, "safe");
}

// A packet whose hand-over could not move it is a failure of the run: its mail reaches the link only through
// the recovery, which finds it under its working name.
TEST(PacketWriter, FailedHandOverIsReportedAndKeepsThePacket) {
    WriterFixture f;
    // Replaces the fixture's callback. The writer does not rely on the returned 0: with the packet
    // still in its place, closeAllPackets reports 1.
    f.out.handOver = [&f](LinkEntry& link, const std::string& path) {
        f.handedOver.push_back({static_cast<size_t>(&link - &f.links[0]), path});
        return 0;  // said done, left where it was
    };
    ExportBits one;
    one.set(0, kLinkNormal);
    ASSERT_EQ(writeEchomail(f.out, f.echomail("kept"), 0, one), 0);
    ASSERT_EQ(commitPackets(f.out), 0);
    const uint32_t committed = f.links[0].packet.committedLength;
    EXPECT_EQ(closeAllPackets(f.out), 1);
    ASSERT_EQ(f.handedOver.size(), 1u);
    f.expectOnlyCommittedPacket(committed, "kept");
}

TEST(PacketWriter, NetmailKludgesInEchomailAreRemovedWhenAsked) {
    WriterFixture f;
    f.echomail("Body");
    // The literal is split after \x01 because a hex escape takes in as many hex digits as follow,
    // and the F of FMPT is one.
    f.message.text =
        "\x01INTL 2:280/5 2:5020/999\r\x01"
        "FMPT 3\rBody\r\x01TOPT 4\r";
    // No link is selected, so no packet is written, yet writeEchomail still edits the message
    // text.
    ExportBits none;
    EXPECT_EQ(writeEchomail(f.out, f.message, 0, none), 0);
    EXPECT_EQ(f.message.text,
              "\x01INTL 2:280/5 2:5020/999\r\x01"
              "FMPT 3\rBody\r\x01TOPT 4\r");
    f.config.mailOptions |= kMailRemoveNetmailKludges;
    EXPECT_EQ(writeEchomail(f.out, f.message, 0, none), 0);
    EXPECT_EQ(f.message.text, "Body\r");
}

// Netmail kludges only behind other kludge lines, a bare LF or the body are still found;
// the same names elsewhere in a line are not kludges.
TEST(PacketWriter, NetmailKludgesAreFoundAnywhereAtALineStartOnly) {
    struct Case {
        std::string text, kept;
    };
    // A removed line goes with its CR, while the LF before it stays: "Body\n" + INTL line +
    // "more\r" becomes "Body\nmore\r". In the fourth case INTL and TOPT inside a line are kept,
    // but the line starting with TOPTX goes, so a longer word with a known beginning matches too.
    const Case cases[] = {
        {"\x01MSGID: 2:5020/999 1\r\x01PID: x\r\x01TOPT 4\rBody\r", "\x01MSGID: 2:5020/999 1\r\x01PID: x\rBody\r"},
        {"Body\nx\r\x01"
         "FMPT 3\rmore\r",
         "Body\nx\rmore\r"},
        {"Body\n\x01INTL 2:280/5 2:5020/999\rmore\r", "Body\nmore\r"},
        {"\x01MSGID: 1 \x01INTL 2\rsee \x01TOPT\r\x01TOPTX\r", "\x01MSGID: 1 \x01INTL 2\rsee \x01TOPT\r"},
        {"no kludge at all\r", "no kludge at all\r"},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps options, text and packets of one case out of the next.
        WriterFixture f;
        f.config.mailOptions |= kMailRemoveNetmailKludges;
        f.echomail("Body");
        f.message.text = c.text;
        ExportBits none;
        EXPECT_EQ(writeEchomail(f.out, f.message, 0, none), 0);
        EXPECT_EQ(f.message.text, c.kept) << c.text;
    }
}

TEST(PacketWriter, NetmailIsCommittedAtOnce) {
    WriterFixture f;
    MessageRecord& m = f.echomail("");
    m.text = "\x01INTL 2:280/6 2:5020/999\rNetmail text\r";
    // With no date text the writer has to build the date from the date fields, and the result must
    // have the same form.
    m.dateText.clear();
    ASSERT_EQ(writeNetmailPacket(f.out, m, f.links[1]), 0);
    EXPECT_EQ(m.formattedDate.view(), "05 Mar 24  13:07:09");
    // Unlike echomail, netmail needs no flush or commit call: the file is closed and its whole
    // length counts as soon as the write returns.
    EXPECT_FALSE(f.links[1].packet.handle.isOpen());
    EXPECT_EQ(f.links[1].packet.committedLength, fileSize(f.links[1].packet.currentName));
    ASSERT_EQ(finishLinkPacket(f.out, f.links[1]), 0);
    ASSERT_EQ(f.handedOver.size(), 1u);
    std::vector<std::string> names = f.packets();
    ASSERT_EQ(names.size(), 1u);
    // The text comes back unchanged. The SEEN-BY and PATH that echomail() put into the record do
    // not go into netmail.
    EXPECT_EQ(f.texts(names[0]), (std::vector<std::string>{"\x01INTL 2:280/6 2:5020/999\rNetmail text\r"}));
}

TEST(PacketWriter, PacketNames) {
    // The serial becomes eight lower-case hex digits, filled up with zeros on the left.
    EXPECT_EQ(packetTempName("/o/", 0x1a2b), "/o/00001a2b.tmp");
    EXPECT_EQ(packetRetryName("/o.d/00001a2b.tmp"), "/o.d/00001a2b.QQQ");
    // A dot in the directory is not taken for the start of an extension, so a name without one
    // gets .QQQ appended.
    EXPECT_EQ(packetRetryName("/o.d/name"), "/o.d/name.QQQ");
}
