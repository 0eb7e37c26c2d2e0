// Interoperation with jamnntpd, an NNTP server over JAM bases: it reads what we write, and
// what it stores for a local poster is found and marked sent by the outgoing search.
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "jam_test_base.h"
#include "msgbase/jam/jam_outgoing.h"
#include "msgbase/jam/jam_write.h"
#include "support/jamnntpd.h"

namespace {

// POSTs one article through the server; its reply line.
std::string postThroughJamnntpd(const std::string& server, const JamnntpdFiles& files) {
    // Checks both directions of sharing a base with a running jamnntpd. Three received messages
    // are written and closed, a groups file points the server at the base, and the articles it
    // returns are compared with what was written. An article is then posted through the server,
    // and the outgoing search must find it as message 4 and mark it sent. The second half depends
    // on the first, because the number 4 follows from the three messages already stored.
    return runJamnntpd(server, files, [](uint16_t port) -> std::string {
        auto fd = connectNntp(port);
        // Failures are returned in place of the server's reply, so the check for 240 in the test
        // fails and prints the reason.
        if (!fd) return "cannot connect to jamnntpd";
        NntpClient client(*fd);
        const auto greeting = client.line();
        // Accepts both 200 and 201, the greetings with and without permission to post; a refused
        // post then shows in the reply to the post itself.
        if (!greeting || !greeting->starts_with("20")) return "no greeting: " + greeting.value_or("");
        std::string reply = postArticle(client, "Nora Poster <nora@example.org>", "TEST.AREA", "Posted through NNTP",
                                        "A line written in a newsreader.\r\n");
        client.command("QUIT");
        return reply;
    });
}

}  // namespace

class JamNntpTest : public JamTest {};

TEST_F(JamNntpTest, JamnntpdReadsOurBaseAndItsPostsAreScannedAndMarkedSent) {
    auto server = findJamnntpd();
    ASSERT_TRUE(server.has_value()) << kJamnntpdInstallHint;

    struct Written {
        // The day also serves as the serial number in the MSGID and as the index into days, so it
        // must be distinct and within that table.
        std::string from, subject, body;
        int day, hour;
        std::string originAddress;  // of its origin line; the packet's origin is 2:280/1
        std::string shownAddress;   // as jamnntpd writes it in From: point@node.net.zone
    };
    const std::vector<Written> written = {
        {"Alice Sender", "First subject", "Hello from Alice.\rSecond line.\r", 2, 8, "2:280/1", "<0@1.280.2>"},
        {"Bob Writer", "Second subject", "Bob was here.\r", 3, 17, "2:5020/77.3", "<3@77.5020.2>"},
        {"Carol Third", "Third one", "Carol's words\rand more.\r", 4, 23, "2:280/1", "<0@1.280.2>"},
    };
    for (const Written& w : written) {
        MessageRecord m =
            message(w.from, "All", w.subject,
                    "\x01MSGID: 2:280/1 " + std::to_string(w.day) + "\r" + w.body + "--- \r * Origin: Test (" +
                        w.originAddress + ")\rSEEN-BY: 280/1\r\x01PATH: 280/1\r");
        m.day = static_cast<uint16_t>(w.day);
        m.hour = static_cast<uint16_t>(w.hour);
        // The same origin for the three messages, while Bob's origin line names 2:5020/77.3: his
        // row proves that the server shows the address of the origin line and not this one.
        m.origin = {2, 280, 1, 0};
        ASSERT_TRUE(jamWriteMessage(jam(), base, m, MessageSource::received));
    }
    // Our side lets go of the files before the server process opens them.
    jam().closeAll();

    dir.write("groups", "TEST.AREA A 2:280/1 " + base + "\n");

    const JamnntpdFiles files = jamnntpdFilesIn(dir.path(), dir.read("groups"), dir.file("echomail.jam"));
    const NntpGroupListing result = listGroupWithJamnntpd(*server, files, "TEST.AREA");
    ASSERT_EQ(result.error, "") << dir.read("nntp.log");
    // The reply gives the count, the first and the last number, then the group: three articles, 1
    // to 3.
    EXPECT_EQ(result.groupLine.substr(0, 14), "211 3 1 3 TEST") << result.groupLine;
    ASSERT_EQ(result.articles.size(), written.size());
    // Indexed by day of the month, hence the two empty entries in front.
    const char* days[] = {"", "", "Sat, 2 Mar 2024", "Sun, 3 Mar 2024", "Mon, 4 Mar 2024"};
    for (size_t i = 0; i < written.size(); ++i) {
        const NntpArticle& a = result.articles[i];
        const Written& w = written[i];
        EXPECT_NE(a.header("From").find(w.from), std::string::npos) << a.header("From");
        // The sender's address, from the origin line, as readers show it.
        EXPECT_NE(a.header("From").find(w.shownAddress), std::string::npos) << a.header("From");
        EXPECT_EQ(a.header("Subject"), w.subject);
        EXPECT_EQ(a.header("X-JAM-MSGID"), "2:280/1 " + std::to_string(w.day));
        EXPECT_EQ(a.header("X-JAM-SEENBY2D"), "280/1");
        EXPECT_EQ(a.header("X-JAM-PATH2D"), "280/1");
        char clock[16];
        // Only the hour was changed from the builder's 15:09:26, so hour 8 must appear as
        // 08:09:26.
        std::snprintf(clock, sizeof clock, "%02d:09:26", w.hour);
        EXPECT_NE(a.header("Date").find(days[w.day]), std::string::npos) << a.header("Date");
        EXPECT_NE(a.header("Date").find(clock), std::string::npos) << a.header("Date");
        // Stored lines end in CR and the fetched body has LF, so the expected text is converted.
        // Only the start is compared, because the tearline and origin line follow it.
        std::string body = w.body;
        for (char& c : body)
            if (c == '\r') c = '\n';
        EXPECT_EQ(a.body.substr(0, body.size()), body) << a.body;
    }

    // The posted message is local unsent echomail for the outgoing search.
    const std::string postReply = postThroughJamnntpd(*server, files);
    ASSERT_EQ(postReply.substr(0, 3), "240") << postReply;
    // The server adds its post to the same list that our local appends use, as base path and
    // message number.
    EXPECT_NE(dir.read("echomail.jam").find(base + " 4"), std::string::npos);
    MessageRecord found(45);
    ASSERT_EQ(jamFindOutgoing(jam(), base, 4, OutgoingSearch::thisNumberOnly, found), 4u);
    EXPECT_NE(std::string(found.fromName.view()).find("Nora Poster"), std::string::npos) << found.fromName.view();
    EXPECT_EQ(found.subject, "Posted through NNTP");
    EXPECT_NE(found.text.find("A line written in a newsreader."), std::string::npos) << found.text;
    EXPECT_NE(found.text.find("\x01MSGID: "), std::string::npos);
    ASSERT_TRUE(jamMarkSent(jam(), base, 4, found));
    // Nothing is left to find: messages 1 to 3 were stored as received, and 4 now carries the sent
    // bit.
    EXPECT_EQ(jamFindOutgoing(jam(), base, 0, OutgoingSearch::onward, found), 0u);
    // The fourth index record starts at byte 24 and its header offset at 28; the attribute lies 52
    // bytes into that header. Masking with 0x10 leaves the other bits the server chose out of the
    // check.
    EXPECT_EQ(u32At(file(".jhr"), u32At(file(".jdx"), 3 * 8 + 4) + 52) & 0x10u, 0x10u) << "sent";
}
