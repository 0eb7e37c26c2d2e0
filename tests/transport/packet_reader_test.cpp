/*
 * Drives PacketReader over packet files in a temporary directory and checks what it returns, logs
 * and does to the file. openPacket decodes the header, checks destination and password according
 * to the trust level, and either leaves the packet ready or renames it with an extension that
 * tells the reason. readPackedMessage then fills one MessageRecord per call until it returns
 * nonzero. The fixture shares configuration, node table, message record and log file among the
 * steps of a test, so later steps see what earlier ones left there.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <filesystem>
#include <vector>

#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "config/config_options.h"
#include "support/temp_dir.h"
#include "transport/packet_builder.h"
#include "transport/packets/packet_reader.h"
#include "transport/test_nodes.h"

namespace {

const FtnAddress kOwn{2, 5020, 999, 0};
const FtnAddress kLink{2, 5020, 1, 0};

class PacketReaderTest : public testing::Test {
protected:
    // The log goes to a file in the test's own directory with all 16 mask bits set, so tests can
    // search it for exact lines.
    void SetUp() override {
        config.akaList[0] = {kOwn, 0};
        config.akaList[1] = {{2, 5020, 999, 7}, 31999};  // our point AKA, also known by its fakenet
        LogSettings log;
        log.logFileName = dir.file("tolvo.log");
        log.logMask = 0xFFFF;
        configureLog(log);
    }
    // The log settings are not held by the fixture; they are reset before dir goes away so that
    // later tests do not log to a path in it.
    void TearDown() override { configureLog({}); }

    PacketReader reader() { return PacketReader(config, nodes.lookup()); }
    std::string write(const std::string& name, const std::string& bytes) {
        dir.write(name, bytes);
        return dir.file(name);
    }
    // Reads the whole file, which grows through a test; loops that look for a line per row
    // therefore remove it first.
    std::string log() const { return dir.read("tolvo.log"); }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }

    TempDir dir;
    ConfigRecord config{};
    TestNodes nodes;
    MessageRecord message{45};
};

}  // namespace

TEST_F(PacketReaderTest, ShortHeaderIsRenamedError) {
    // One byte short of the 58 a header needs.
    const std::string path = write("x.pkt", std::string(57, '\0'));
    PacketReader r = reader();
    EXPECT_EQ(r.openPacket(path, PacketTrust::checked), kPacketOpenError);
    EXPECT_FALSE(exists("x.pkt"));
    EXPECT_TRUE(exists("x.pkt.error"));
    EXPECT_NE(log().find("Error reading packet header in file: " + path + ", renamed with extension: '.error'"),
              std::string::npos);

    // A second bad file of the same name never replaces the first one.
    write("x.pkt", "short");
    // x.pkt.error exists by now, so the rename has to give up: the call still fails, but the new
    // file stays and the first keeps its 57 bytes.
    EXPECT_EQ(r.openPacket(path, PacketTrust::checked), kPacketOpenError);
    EXPECT_TRUE(exists("x.pkt")) << "left in place when the name is taken";
    EXPECT_EQ(dir.read("x.pkt.error"), std::string(57, '\0'));
}

TEST_F(PacketReaderTest, MissingOrBusyFileIsAnOpenError) {
    PacketReader r = reader();
    EXPECT_EQ(r.openPacket(dir.file("none.pkt"), PacketTrust::checked), kPacketOpenError);
    EXPECT_NE(log().find("Error opening packet file: " + dir.file("none.pkt")), std::string::npos);

    const std::string path = write("busy.pkt", headerBytes(type2PlusHeader(kLink, kOwn)) + std::string(2, '\0'));
    int holder = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // flock locks belong to the open file description, so this one conflicts with the reader
    // although both run in one process. A shared lock is enough to have the open refused; closing
    // holder releases it.
    ASSERT_EQ(flock(holder, LOCK_SH), 0);  // the mailer is still writing it
    EXPECT_EQ(r.openPacket(path, PacketTrust::checked), kPacketOpenError);
    ::close(holder);

    struct stat listed {};
    // Records the file as it is now, 60 bytes. Unchanged, it opens; after four more bytes it no
    // longer matches the listing and is refused.
    ASSERT_EQ(stat(path.c_str(), &listed), 0);
    EXPECT_EQ(r.openPacket(path, PacketTrust::checked, &listed), kPacketOk);
    r.closePacket();
    std::ofstream(path, std::ios::app) << "more";  // grew since it was listed
    EXPECT_EQ(r.openPacket(path, PacketTrust::checked, &listed), kPacketOpenError);
    EXPECT_TRUE(exists("busy.pkt")) << "a busy file is left alone";
}

TEST_F(PacketReaderTest, OriginDestinationAndAka) {
    struct Row {
        const char* what;
        PacketHeader header;
        FtnAddress origin, destination;
        uint16_t akaIndex;
    } rows[] = {
        {"type 2+ to the main AKA", type2PlusHeader(kLink, kOwn), kLink, kOwn, 0},
        {"type 2 without zones",
         type2Header({0, 5020, 1, 0}, {0, 5020, 999, 0}),
         {0, 5020, 1, 0},
         {0, 5020, 999, 0},
         0},
        {"from a point with auxNet", type2PlusHeader({2, 5020, 1, 5}, kOwn), {2, 5020, 1, 5}, kOwn, 0},
        {"to our point by fakenet", type2PlusHeader(kLink, {2, 31999, 7, 0}), kLink, {2, 5020, 999, 7}, 1},
        {"type 2.2 to our point", type22Header(kLink, {2, 5020, 999, 7}), kLink, {2, 5020, 999, 7}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = write("a.pkt", headerBytes(row.header) + std::string(2, '\0'));
        PacketReader r = reader();
        ASSERT_EQ(r.openPacket(path, PacketTrust::checked), kPacketOk);
        EXPECT_EQ(formatAddressFull(r.info().origin), formatAddressFull(row.origin));
        EXPECT_EQ(formatAddressFull(r.info().destination), formatAddressFull(row.destination));
        // The type 2.2 packet to 2:5020/999.7 gets the main AKA, index 0, because that entry has
        // no point and so takes its points too, although entry 1 is exact. The fakenet address
        // 2:31999/7 fits entry 1 alone and is reported as 2:5020/999.7.
        EXPECT_EQ(r.info().akaIndex, row.akaIndex);
        EXPECT_EQ(r.info().fileSize, 60u);
        EXPECT_NE(r.readPackedMessage(message), 0);
    }
}

TEST_F(PacketReaderTest, WrongDestination) {
    const FtnAddress stranger{2, 5020, 555, 0};
    const std::string bytes = headerBytes(type2PlusHeader(kLink, stranger)) + std::string(2, '\0');
    {
        PacketReader r = reader();
        EXPECT_EQ(r.openPacket(write("a.pkt", bytes), PacketTrust::checked), kPacketOk)
            << "no check: tossed on the main AKA";
        EXPECT_EQ(r.info().akaIndex, 0);
        EXPECT_NE(log().find("Packet is addressed to another node (2:5020/555)!"), std::string::npos);
    }
    config.mailOptions |= kMailCheckPktDest;
    {
        PacketReader r = reader();
        EXPECT_EQ(r.openPacket(dir.file("a.pkt"), PacketTrust::trusted), kPacketOk) << "secure packets skip the check";
        // Opened again without closePacket in between, so openPacket has to cope with a packet
        // that is still open. The trust level is the one difference from the call before.
        EXPECT_EQ(r.openPacket(dir.file("a.pkt"), PacketTrust::checked), kPacketWrongDestination);
        EXPECT_TRUE(exists("a.pkt.wrong_destination"));
        EXPECT_NE(log().find("Packet is addressed to another node (2:5020/555); packet file: " + dir.file("a.pkt") +
                             " is renamed with extension: '.wrong_destination'"),
                  std::string::npos);
        EXPECT_NE(r.readPackedMessage(message), 0) << "nothing to read from a rejected packet";
    }
}

TEST_F(PacketReaderTest, Passwords) {
    struct Row {
        const char* what;
        const char* nodePassword;  // nullptr: not in the node table
        uint16_t nodeOptions;
        const char* packetPassword;
        PacketTrust trust;
        int result;
        // The state tells what was found, the result what was done about it: a wrong password
        // stays kPasswordPresent, and kPasswordVerified needs a match with the node's password.
        uint16_t state;
        bool unexpectedLine;
    } rows[] = {
        {"case does not matter", "SECRET", 0, "secret", PacketTrust::checked, kPacketOk, kPasswordVerified, false},
        {"full eight characters", "ABCDEFGH", 0, "abcdefgh", PacketTrust::checked, kPacketOk, kPasswordVerified, false},
        {"wrong", "SECRET", 0, "GUESSED", PacketTrust::checked, kPacketWrongPassword, kPasswordPresent, false},
        {"missing", "SECRET", 0, "", PacketTrust::checked, kPacketWrongPassword, kPasswordNone, false},
        {"node ignores passwords", "SECRET", kNodeIgnorePassword, "GUESSED", PacketTrust::checked, kPacketOk,
         kPasswordPresent, false},
        {"secure packet", "SECRET", 0, "GUESSED", PacketTrust::trusted, kPacketOk, kPasswordPresent, false},
        {"node has none", "", 0, "mypass", PacketTrust::checked, kPacketOk, kPasswordPresent, true},
        {"unknown node", nullptr, 0, "mypass", PacketTrust::checked, kPacketOk, kPasswordPresent, true},
        {"neither has one", "", 0, "", PacketTrust::checked, kPacketOk, kPasswordNone, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        nodes.entries.clear();
        // A null password adds no entry, so the lookup finds no node; an empty one adds a node
        // without a password.
        if (row.nodePassword) nodes.add(kLink, row.nodePassword, row.nodeOptions);
        std::filesystem::remove(dir.file("tolvo.log"));
        // Two rows end in this rename. If the file stayed from the first, the exists check could
        // pass on the old file, and the name would be taken as in the '.error' case.
        std::filesystem::remove(dir.file("p.pkt.wrong_password"));
        const std::string path =
            write("p.pkt", headerBytes(type2PlusHeader(kLink, kOwn, row.packetPassword)) + std::string(2, '\0'));
        PacketReader r = reader();
        EXPECT_EQ(r.openPacket(path, row.trust), row.result);
        EXPECT_EQ(r.info().passwordState, row.state);
        const std::string text = log();
        EXPECT_EQ(text.find("Unexpected packet password from node 2:5020/1") != std::string::npos, row.unexpectedLine);
        if (row.result == kPacketWrongPassword) {
            EXPECT_TRUE(exists("p.pkt.wrong_password"));
            EXPECT_NE(text.find("Received wrong packet password from node 2:5020/1"), std::string::npos);
            EXPECT_NE(text.find("Packet password security violation; packet file: " + path +
                                " is renamed with extension: '.wrong_password'"),
                      std::string::npos);
        }
        // Neither the expected nor the received password ever reaches the log.
        for (const char* secret : {"SECRET", "secret", "GUESSED", "ABCDEFGH", "abcdefgh", "mypass", "MYPASS"})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
}

TEST_F(PacketReaderTest, KnownNodeGetsItsReceiveTime) {
    NodeRecord& node = nodes.add(kLink, "");
    const std::string path = write("a.pkt", headerBytes(type2PlusHeader(kLink, kOwn)) + std::string(2, '\0'));
    // The third argument fixes the receive time, so the expected value does not depend on the
    // clock. The reader finds the node through the lookup and writes into the entry itself.
    PacketReader r(config, nodes.lookup(), 1700000000);
    EXPECT_EQ(r.openPacket(path, PacketTrust::checked), kPacketOk);
    EXPECT_EQ(node.lastRcvd, 1700000000u);
}

TEST_F(PacketReaderTest, MessagesFieldByField) {
    PackedMessageSample first;
    first.attribute = kAttrPrivate | kAttrCrash;
    first.cost = 7;
    PackedMessageSample second;
    second.origNode = 3;
    second.destNet = 5021;
    second.date = "Tue 5 Mar 24 13:07";  // short date followed by a padding byte some writers add
    // 35 characters here and 71 in the subject, plus their NUL, fill the 36 and 72 byte fields of
    // the format, the longest values it permits.
    second.to = std::string(35, 'T');
    second.from = "";
    second.subject = std::string(71, 'S');
    second.text = "";
    // The extra byte goes in at 14 + 18 + 1 = 33: behind seven header words, the 18 character date
    // and its NUL. It must be passed over and not become the first character of the name.
    const std::string bytes = headerBytes(type2PlusHeader(kLink, kOwn)) + packedMessage(first) +
                              packedMessage(second).insert(14 + second.date.size() + 1, "\x01") + std::string(2, '\0');
    PacketReader r = reader();
    ASSERT_EQ(r.openPacket(write("m.pkt", bytes), PacketTrust::checked), kPacketOk);

    ASSERT_EQ(r.readPackedMessage(message), 0);
    // Packed messages carry net and node but no zone or point, so those two are 0.
    EXPECT_EQ(message.origin, (FtnAddress{0, 280, 1, 0}));
    EXPECT_EQ(message.destination, (FtnAddress{0, 280, 2, 0}));
    EXPECT_EQ(message.attribute, kAttrPrivate | kAttrCrash);
    EXPECT_EQ(message.cost, 7);
    EXPECT_EQ(message.dateText, "05 Mar 24  13:07:09");
    EXPECT_EQ(message.year, 2024);
    EXPECT_EQ(message.second, 9);
    EXPECT_EQ(message.toName, "Ann Reader");
    EXPECT_EQ(message.fromName, "Joe Sender");
    EXPECT_EQ(message.subject, "Hello");
    EXPECT_EQ(message.text, "Line one\rLine two\r");
    EXPECT_TRUE(message.formattedDate.empty());

    // The record is reused, so a field the second message does not fill must be cleared, or this
    // text would pass from one message to the next.
    message.seenBy = "stale";
    ASSERT_EQ(r.readPackedMessage(message), 0);
    EXPECT_EQ(message.origin.node, 3);
    EXPECT_EQ(message.destination.net, 5021);
    EXPECT_EQ(message.dateText, "Tue 5 Mar 24 13:07");
    EXPECT_EQ(message.minute, 7);
    EXPECT_EQ(message.toName.view(), std::string(35, 'T'));
    EXPECT_TRUE(message.fromName.empty());
    EXPECT_EQ(message.subject.view(), std::string(71, 'S'));
    EXPECT_TRUE(message.text.empty());
    EXPECT_TRUE(message.seenBy.empty());

    EXPECT_NE(r.readPackedMessage(message), 0);
    EXPECT_NE(r.readPackedMessage(message), 0) << "the end stays the end";
    EXPECT_EQ(log().find("Skipping garbage"), std::string::npos);
}

TEST_F(PacketReaderTest, GarbageIsSkippedWithOneWarning) {
    PackedMessageSample m;
    struct Row {
        const char* what;
        // Lengths are given where the bytes include NUL, as a plain literal would stop at the
        // first one. In the first row the real message starts 3 bytes in, inside the 14 header
        // bytes the false start claims, so the search has to resume within those bytes. In the
        // second row the 40 x are more than the 35 characters a name may have.
        std::string garbage;
    } rows[] = {
        {"three bytes that look like a message start", std::string("\x02\x00\x01", 3)},
        {"a name without its NUL", packedMessage(PackedMessageSample{}).substr(0, 14 + 20) + std::string(40, 'x')},
        {"a date too short", std::string("\x02\x00", 2) + std::string(12, '\x05') + "1 Jan 24" + '\0'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove(dir.file("tolvo.log"));
        const std::string bytes =
            headerBytes(type2PlusHeader(kLink, kOwn)) + row.garbage + packedMessage(m) + std::string(2, '\0');
        PacketReader r = reader();
        ASSERT_EQ(r.openPacket(write("g.pkt", bytes), PacketTrust::checked), kPacketOk);
        ASSERT_EQ(r.readPackedMessage(message), 0);
        EXPECT_EQ(message.subject, "Hello");
        EXPECT_EQ(message.text, m.text);
        EXPECT_NE(r.readPackedMessage(message), 0);
        const std::string text = log();
        const size_t first = text.find("Skipping garbage in PKT file...");
        EXPECT_NE(first, std::string::npos);
        EXPECT_EQ(text.find("Skipping garbage", first + 1), std::string::npos) << "once per message";
    }
}

TEST_F(PacketReaderTest, LongTextIsCutAndItsRestPassedOver) {
    config.maxMsgSizeKb = 10;
    MessageRecord small(config.maxMsgSizeKb);  // raised to 45 kB
    PackedMessageSample big;
    big.text = std::string(50000, 'x');
    PackedMessageSample next;
    next.subject = "after the big one";
    const std::string bytes =
        headerBytes(type2PlusHeader(kLink, kOwn)) + packedMessage(big) + packedMessage(next) + std::string(2, '\0');
    PacketReader r = reader();
    ASSERT_EQ(r.openPacket(write("b.pkt", bytes), PacketTrust::checked), kPacketOk);
    ASSERT_EQ(r.readPackedMessage(small), 0);
    // 44032 is 43 * 1024, 2048 bytes below the record's 45 * 1024 = 46080. The other 5968 of the
    // 50000 characters have to be skipped up to the NUL, or the next read would start inside this
    // text.
    EXPECT_EQ(small.text.size(), 44032u);
    ASSERT_EQ(r.readPackedMessage(small), 0);
    EXPECT_EQ(small.subject, "after the big one");
    EXPECT_EQ(small.text, next.text);
}

TEST_F(PacketReaderTest, TextsLongerThanTheReadBufferAndWordsAcrossRefills) {
    MessageRecord roomy(200);
    std::string bytes = headerBytes(type2PlusHeader(kLink, kOwn));
    std::vector<std::string> texts;
    // Texts of varying lengths put message starts and header words on every side of a buffer refill.
    for (size_t length : {31900u, 70000u, 31999u, 1u, 31941u, 100u}) {
        PackedMessageSample m;
        m.text = std::string(length, 'a' + static_cast<char>(texts.size()));
        // The cast keeps the low 16 bits: 70000 becomes 4464. The check below casts the same way,
        // and a header word put together wrongly at a refill shows there.
        m.cost = static_cast<uint16_t>(length);
        texts.push_back(m.text);
        bytes += packedMessage(m);
    }
    bytes += std::string(2, '\0');
    PacketReader r = reader();
    ASSERT_EQ(r.openPacket(write("l.pkt", bytes), PacketTrust::checked), kPacketOk);
    for (const std::string& text : texts) {
        ASSERT_EQ(r.readPackedMessage(roomy), 0);
        EXPECT_EQ(roomy.text, text);
        EXPECT_EQ(roomy.cost, static_cast<uint16_t>(text.size()));
    }
    EXPECT_NE(r.readPackedMessage(roomy), 0);
    // Getting the messages is not enough: a reader that lost its place might find the next start
    // by skipping, and the warning would give that away.
    EXPECT_EQ(log().find("Skipping garbage"), std::string::npos);
}

TEST_F(PacketReaderTest, FileCutAnywhereEndsCleanly) {
    PackedMessageSample a;
    PackedMessageSample b;
    b.subject = "second";
    const std::string whole =
        headerBytes(type2PlusHeader(kLink, kOwn)) + packedMessage(a) + packedMessage(b) + std::string(2, '\0');
    PacketReader r = reader();
    // Starts at the header size, because a shorter file fails to open. From there each length up
    // to the whole file is tried, with cuts inside words, dates, names and texts.
    for (size_t length = kPacketHeaderSize; length <= whole.size(); ++length) {
        SCOPED_TRACE(length);
        ASSERT_EQ(r.openPacket(write("c.pkt", whole.substr(0, length)), PacketTrust::checked), kPacketOk);
        int count = 0;
        while (r.readPackedMessage(message) == 0) {
            // The file holds two messages, so a third means the reader repeats itself; the
            // assertion also ends a loop that would not stop.
            ASSERT_LT(++count, 3);
            EXPECT_LE(message.text.size(), a.text.size());
        }
        r.closePacket();
        // A file that ends early is not a read error, and the value can still be asked for after
        // closePacket.
        EXPECT_EQ(r.readError(), 0);
    }
}

TEST_F(PacketReaderTest, PacketInfoLines) {
    ProductList products({}, {});
    PacketInfo info;
    info.productCode = 0x00FE;
    info.revision[0] = 2;
    info.revision[1] = 1;
    info.capability = 1;
    info.fileSize = 1234;
    // In the order hour, minute, second, day, month, year.
    info.fileTime = {13, 7, 9, 5, 3, 2024};
    info.passwordState = kPasswordVerified;
    EXPECT_EQ(packetInfoText(products, info),
              "Pkt info: Tolvo - Hey that's me! ;) 2.1, Type 2+, 1234, 2024-03-05 13:07:09, Pwd, Sec");
    info.capability = 0;
    info.productCode = 0x1A;
    info.passwordState = kPasswordPresent;
    EXPECT_EQ(packetInfoText(products, info), "Pkt info: D'Bridge, Type 2.0, 1234, 2024-03-05 13:07:09, Pwd");

    // A broken capability copy from a known product: type 2+ addresses, logged as 2.0.
    PacketHeader h = type2PlusHeader(kLink, kOwn);
    h.capabilityCopy = 0;
    h.productCodeLow = 0x1A;
    PacketReader r = reader();
    // The file is the header alone, without the closing zeros, and still opens; its size is the 58
    // in the line checked below.
    ASSERT_EQ(r.openPacket(write("i.pkt", headerBytes(h)), PacketTrust::checked), kPacketOk);
    EXPECT_EQ(r.info().origin, kLink);
    EXPECT_EQ(r.info().capability, 0);
    EXPECT_NE(packetInfoText(products, r.info()).find(", Type 2.0, 58, "), std::string::npos);
}
