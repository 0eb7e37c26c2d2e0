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

struct Article {
    std::map<std::string, std::string> headers;
    std::string body;
};

struct NntpResult {
    std::string error;  // empty when the conversation went through
    std::string groupLine;
    std::vector<Article> articles;
    std::string postReply;
};

NntpResult failure(std::string error) {
    NntpResult result;
    result.error = std::move(error);
    return result;
}

NntpResult converse(uint16_t port) {
    NntpResult result;
    auto fd = connectNntp(port);
    if (!fd) return failure("cannot connect to jamnntpd");
    NntpClient client(*fd);
    auto greeting = client.line();
    if (!greeting || !greeting->starts_with("20")) return failure("no greeting: " + greeting.value_or(""));
    result.groupLine = client.command("GROUP TEST.AREA");
    unsigned count = 0, first = 0, last = 0;
    if (sscanf(result.groupLine.c_str(), "211 %u %u %u", &count, &first, &last) != 3)
        return failure("GROUP failed: " + result.groupLine);
    for (unsigned n = first; n <= last && n != 0; ++n) {
        std::string reply = client.command("ARTICLE " + std::to_string(n));
        if (!reply.starts_with("220")) return failure("ARTICLE failed: " + reply);
        auto lines = client.block();
        if (!lines) return failure("article cut short");
        Article article;
        bool inBody = false;
        for (const std::string& l : *lines) {
            if (inBody) {
                article.body += l + "\n";
            } else if (l.empty()) {
                inBody = true;
            } else if (size_t colon = l.find(": "); colon != std::string::npos) {
                article.headers[l.substr(0, colon)] = l.substr(colon + 2);
            }
        }
        result.articles.push_back(article);
    }
    result.postReply = postArticle(client, "Nora Poster <nora@example.org>", "TEST.AREA", "Posted through NNTP",
                                   "A line written in a newsreader.\r\n");
    client.command("QUIT");
    return result;
}

// Wire format of the result between the networked child and the test.
void putString(std::string& out, const std::string& s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    out.append(reinterpret_cast<const char*>(&n), 4).append(s);
}

std::string encode(const NntpResult& r) {
    std::string out;
    putString(out, r.error);
    putString(out, r.groupLine);
    putString(out, r.postReply);
    putString(out, std::to_string(r.articles.size()));
    for (const Article& a : r.articles) {
        putString(out, std::to_string(a.headers.size()));
        for (const auto& [k, v] : a.headers) {
            putString(out, k);
            putString(out, v);
        }
        putString(out, a.body);
    }
    return out;
}

NntpResult decode(const std::string& in) {
    size_t pos = 0;
    auto get = [&]() {
        if (in.size() - pos < 4) return std::string();
        uint32_t n;
        std::memcpy(&n, in.data() + pos, 4);
        pos += 4;
        std::string s = in.substr(pos, n);
        pos += n;
        return s;
    };
    NntpResult r;
    r.error = get();
    r.groupLine = get();
    r.postReply = get();
    int articles = std::atoi(get().c_str());
    for (int i = 0; i < articles; ++i) {
        Article a;
        int headers = std::atoi(get().c_str());
        for (int h = 0; h < headers; ++h) {
            std::string k = get();
            a.headers[k] = get();
        }
        a.body = get();
        r.articles.push_back(a);
    }
    if (pos > in.size()) r.error = "result cut short";
    return r;
}

NntpResult runServerAndConverse(const std::string& server, const TempDir& dir) {
    const JamnntpdFiles files = jamnntpdFilesIn(dir.path(), dir.read("groups"), dir.file("echomail.jam"));
    const std::string bytes = runJamnntpd(server, files, [](uint16_t port) { return encode(converse(port)); });
    if (bytes.empty()) return failure("the NNTP child gave no result");
    return decode(bytes);
}

}  // namespace

class JamNntpTest : public JamTest {};

TEST_F(JamNntpTest, JamnntpdReadsOurBaseAndItsPostsAreScannedAndMarkedSent) {
    auto server = findJamnntpd();
    ASSERT_TRUE(server.has_value()) << kJamnntpdInstallHint;

    struct Written {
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
        m.origin = {2, 280, 1, 0};
        ASSERT_TRUE(jamWriteMessage(jam(), base, m, MessageSource::received));
    }
    jam().closeAll();

    dir.write("groups", "TEST.AREA A 2:280/1 " + base + "\n");

    NntpResult result = runServerAndConverse(*server, dir);
    ASSERT_EQ(result.error, "") << dir.read("nntp.log");
    EXPECT_EQ(result.groupLine.substr(0, 14), "211 3 1 3 TEST") << result.groupLine;
    ASSERT_EQ(result.articles.size(), written.size());
    const char* days[] = {"", "", "Sat, 2 Mar 2024", "Sun, 3 Mar 2024", "Mon, 4 Mar 2024"};
    for (size_t i = 0; i < written.size(); ++i) {
        const Article& a = result.articles[i];
        const Written& w = written[i];
        EXPECT_NE(a.headers.at("From").find(w.from), std::string::npos) << a.headers.at("From");
        // The sender's address, from the origin line, as readers show it.
        EXPECT_NE(a.headers.at("From").find(w.shownAddress), std::string::npos) << a.headers.at("From");
        EXPECT_EQ(a.headers.at("Subject"), w.subject);
        EXPECT_EQ(a.headers.at("X-JAM-MSGID"), "2:280/1 " + std::to_string(w.day));
        EXPECT_EQ(a.headers.at("X-JAM-SEENBY2D"), "280/1");
        EXPECT_EQ(a.headers.at("X-JAM-PATH2D"), "280/1");
        char clock[16];
        std::snprintf(clock, sizeof clock, "%02d:09:26", w.hour);
        EXPECT_NE(a.headers.at("Date").find(days[w.day]), std::string::npos) << a.headers.at("Date");
        EXPECT_NE(a.headers.at("Date").find(clock), std::string::npos) << a.headers.at("Date");
        std::string body = w.body;
        for (char& c : body)
            if (c == '\r') c = '\n';
        EXPECT_EQ(a.body.substr(0, body.size()), body) << a.body;
    }

    // The posted message is local unsent echomail for the outgoing search.
    ASSERT_EQ(result.postReply.substr(0, 3), "240") << result.postReply;
    EXPECT_NE(dir.read("echomail.jam").find(base + " 4"), std::string::npos);
    MessageRecord found(45);
    ASSERT_EQ(jamFindOutgoing(jam(), base, 4, OutgoingSearch::thisNumberOnly, found), 4u);
    EXPECT_NE(std::string(found.fromName.view()).find("Nora Poster"), std::string::npos) << found.fromName.view();
    EXPECT_EQ(found.subject, "Posted through NNTP");
    EXPECT_NE(found.text.find("A line written in a newsreader."), std::string::npos) << found.text;
    EXPECT_NE(found.text.find("\x01MSGID: "), std::string::npos);
    ASSERT_TRUE(jamMarkSent(jam(), base, 4, found));
    EXPECT_EQ(jamFindOutgoing(jam(), base, 0, OutgoingSearch::onward, found), 0u);
    EXPECT_EQ(u32At(file(".jhr"), u32At(file(".jdx"), 3 * 8 + 4) + 52) & 0x10u, 0x10u) << "sent";
}
