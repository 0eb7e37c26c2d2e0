/*
 * Checks the rebuilding of a message's SEEN-BY and PATH lines with a table of areas and received
 * lines, then with a rescan for one link and with oversized input. Each test sets up a fresh
 * fixture and area, copies the area's export bits, puts any received lines behind a fixed body and
 * makes the call. The rebuilt lines are then read from the message and, in the table test, the
 * receiving links from the copied bits.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/message/message_record.h"
#include "config/config_options.h"
#include "config/records/area_record.h"
#include "tosser/areas/area_table.h"
#include "tosser/areas/seenby_rebuild.h"
#include "tosser/routing_fixture.h"

namespace {

// Holds no SEEN-BY or PATH line and ends with \r, so received lines can be appended as lines of
// their own, and the text must equal this again once they are taken out.
const std::string kBody = "Hello\r--- x\r * Origin: y (2:5020/1)\r";

// Rows fill the fields by position, and five of them in a row are strings, so the compiler does
// not notice two that are swapped. In the first row seenBy and path join received and added
// entries, while tinySeenBy and ownPath leave out the received 5020/1.
struct SeenByCase {
    const char* name;
    std::function<void(RoutingFixture&, AreaEntry&)> setUp;
    std::string received;  // SEEN-BY and PATH lines of the incoming message
    std::string seenBy;
    std::string tinySeenBy;
    std::string path;
    std::string ownPath;
    std::vector<size_t> receivers;  // links left in the message's bits
};

// Links 0: 2:280/5, 1: 2:280/6 (both type 2+, active).
void standardLinks(RoutingFixture& f, AreaEntry& area) {
    f.addNode({2, 280, 5, 0});
    f.addNode({2, 280, 6, 0});
    area.exportBits.set(static_cast<size_t>(f.addLink({2, 280, 5, 0})), kLinkNormal);
    area.exportBits.set(static_cast<size_t>(f.addLink({2, 280, 6, 0})), kLinkNormal);
}

// The nets are out of order and 280/5 is also a standard link, so the result 280/5 6 5020/1 999
// shows the sorting, the single entry for 280/5, and the net written only where it changes: 6
// stands for 280/6.
const std::string kIncoming = "SEEN-BY: 5020/1 280/5\r\x01PATH: 5020/1\r";

const SeenByCase kCases[] = {
    {"links and own address join the sorted SEEN-BY, own address ends the PATH",
     standardLinks,
     kIncoming,
     "SEEN-BY: 280/5 6 5020/1 999\r",
     "SEEN-BY: 280/5 6 5020/999\r",
     "\x01PATH: 5020/1 999\r",
     "\x01PATH: 5020/999\r",
     {0, 1}},
    {"Use SeenBy: a link already in the SEEN-BY is not sent the message",
     [](RoutingFixture& f, AreaEntry& a) {
         standardLinks(f, a);
         // Link 0 loses its bit because 280/5 was received. The full SEEN-BY keeps 280/5 as a
         // received entry, but the tiny one lacks it, since that link is not sent the message.
         a.options |= kAreaUseSeenBy;
     },
     kIncoming,
     "SEEN-BY: 280/5 6 5020/1 999\r",
     "SEEN-BY: 280/6 5020/999\r",
     "\x01PATH: 5020/1 999\r",
     "\x01PATH: 5020/999\r",
     {1}},
    {"empty SEEN-BY and PATH get the own address",
     standardLinks,
     "",
     "SEEN-BY: 280/5 6 5020/999\r",
     "SEEN-BY: 280/5 6 5020/999\r",
     "\x01PATH: 5020/999\r",
     "\x01PATH: 5020/999\r",
     {0, 1}},
    {"own address already last in the PATH is not repeated",
     standardLinks,
     "\x01PATH: 5020/1 999\r",
     "SEEN-BY: 280/5 6 5020/999\r",
     "SEEN-BY: 280/5 6 5020/999\r",
     "\x01PATH: 5020/1 999\r",
     "\x01PATH: 5020/999\r",
     {0, 1}},
    {"point origin: PATH stays as received, no own PATH",
     [](RoutingFixture& f, AreaEntry& a) {
         standardLinks(f, a);
         a.originAka = 1;
     },
     kIncoming,
     "SEEN-BY: 280/5 6 5020/1 999\r",
     "SEEN-BY: 280/5 6 5020/999\r",
     "\x01PATH: 5020/1\r",
     "",
     {0, 1}},
    {"point origin with No point in PATH: the boss address is added",
     [](RoutingFixture& f, AreaEntry& a) {
         standardLinks(f, a);
         a.originAka = 1;
         f.config.mailOptions |= kMailNoPointInPath;
     },
     kIncoming,
     "SEEN-BY: 280/5 6 5020/1 999\r",
     "SEEN-BY: 280/5 6 5020/999\r",
     "\x01PATH: 5020/1 999\r",
     "\x01PATH: 5020/999\r",
     {0, 1}},
    {"fakenet in use: own fakenet entries dropped, own address only into an empty SEEN-BY or PATH",
     [](RoutingFixture& f, AreaEntry& a) {
         a.originAka = 1;
         // Once 33333/7 is dropped, 5020/1 is left, so the SEEN-BY is not empty, 33333/1 is not
         // added and the tiny form stays empty. The PATH is not empty either, so 33333/1 shows
         // only in ownPath.
         f.addNode({2, 5020, 999, 7}, kNodeStoneAge);
         a.exportBits.set(static_cast<size_t>(f.addLink({2, 5020, 999, 7}, 1)), kLinkNormal);
     },
     "SEEN-BY: 33333/7 5020/1\r\x01PATH: 5020/1\r",
     "SEEN-BY: 5020/1\r",
     "",
     "\x01PATH: 5020/1\r",
     "\x01PATH: 33333/1\r",
     {0}},
    {"fakenet in use with nothing received",
     [](RoutingFixture& f, AreaEntry& a) {
         a.originAka = 1;
         f.addNode({2, 5020, 999, 7}, kNodeStoneAge);
         a.exportBits.set(static_cast<size_t>(f.addLink({2, 5020, 999, 7}, 1)), kLinkNormal);
     },
     "",
     "SEEN-BY: 33333/1\r",
     "SEEN-BY: 33333/1\r",
     "\x01PATH: 33333/1\r",
     "\x01PATH: 33333/1\r",
     {0}},
    {"other AKAs: nodes of any zone join, points and undefined entries do not",
     [](RoutingFixture& f, AreaEntry& a) {
         standardLinks(f, a);
         // Of the three bits only one yields an entry, 100/5. It joins both forms of the SEEN-BY
         // but not the PATH.
         a.seenByAkas = (1u << 1) | (1u << 2) | (1u << 5);
     },
     kIncoming,
     "SEEN-BY: 100/5 280/5 6 5020/1 999\r",
     "SEEN-BY: 100/5 280/5 6 5020/999\r",
     "\x01PATH: 5020/1 999\r",
     "\x01PATH: 5020/999\r",
     {0, 1}},
    {"points, passive nodes and write-only links are not added",
     [](RoutingFixture& f, AreaEntry& a) {
         standardLinks(f, a);
         // Index 1 is the node standardLinks adds second, so this has to follow that call.
         f.nodes[1].options = 0;  // 280/6 passive
         f.addNode({2, 280, 7, 3});
         a.exportBits.set(static_cast<size_t>(f.addLink({2, 280, 7, 3})), kLinkNormal);
         f.addNode({2, 280, 8, 0});
         // Being listed and being sent the message are separate: links 0 to 2 all receive it,
         // though only 280/5 is listed. The write-only link 3 does neither.
         a.exportBits.set(static_cast<size_t>(f.addLink({2, 280, 8, 0})), kLinkWriteOnly);
     },
     "",
     "SEEN-BY: 280/5 5020/999\r",
     "SEEN-BY: 280/5 5020/999\r",
     "\x01PATH: 5020/999\r",
     "\x01PATH: 5020/999\r",
     {0, 1, 2}},
};

}  // namespace

TEST(BuildSeenByPath, Cases) {
    for (const SeenByCase& c : kCases) {
        SCOPED_TRACE(c.name);
        RoutingFixture f;
        AreaEntry area;
        c.setUp(f, area);
        MessageRecord message(45);
        message.text = kBody + c.received;
        message.toName.set("All");
        // A copy, because the call can take links out of the message's bits; the receivers are
        // read from it below.
        ExportBits bits = area.exportBits;
        SeenByWork work;
        buildSeenByPath(message, bits, area, nullptr, f.links, f.config, work);
        EXPECT_EQ(message.text, kBody);
        EXPECT_EQ(message.seenBy, c.seenBy);
        EXPECT_EQ(message.tinySeenBy, c.tinySeenBy);
        EXPECT_EQ(message.path, c.path);
        EXPECT_EQ(message.ownPath, c.ownPath);
        std::vector<size_t> receivers;
        bits.forEachReceiver([&](size_t l) { receivers.push_back(l); });
        EXPECT_EQ(receivers, c.receivers);
    }
}

// The single link counts instead of the bits: both standard links have theirs set, yet only 280/6
// is listed. The point given next adds nothing. Message and work area serve both calls, so the
// missing 280/6 in the second result also shows that nothing is carried over.
TEST(BuildSeenByPath, RescanAddsOnlyTheSingleLink) {
    RoutingFixture f;
    AreaEntry area;
    standardLinks(f, area);
    int point = f.addLink({2, 280, 9, 1});
    SeenByWork work;
    MessageRecord message(45);
    message.text = kBody;
    ExportBits bits = area.exportBits;
    buildSeenByPath(message, bits, area, &f.links[1], f.links, f.config, work);
    EXPECT_EQ(message.seenBy, "SEEN-BY: 280/6 5020/999\r");
    message.text = kBody;
    buildSeenByPath(message, bits, area, &f.links[static_cast<size_t>(point)], f.links, f.config, work);
    EXPECT_EQ(message.seenBy, "SEEN-BY: 5020/999\r");
}

TEST(BuildSeenByPath, HostileSeenByStaysBounded) {
    RoutingFixture f;
    AreaEntry area;
    standardLinks(f, area);
    std::string hostile;
    for (int line = 0; line < 500; ++line) {
        hostile += "SEEN-BY: " + std::to_string(1000 + line);
        for (int node = 1; node <= 10; ++node) hostile += " " + std::to_string(node);
        hostile += "\r";
    }
    for (int line = 0; line < 100; ++line) hostile += "\x01PATH: 1/1 2/2 3/3 4/4 5/5 6/6 7/7 8/8 9/9 10/10\r";
    MessageRecord message(45);
    message.text = kBody + hostile;
    ExportBits bits = area.exportBits;
    SeenByWork work;
    buildSeenByPath(message, bits, area, nullptr, f.links, f.config, work);
    // All 600 received lines must leave the text, whether or not their entries fit the lists.
    EXPECT_EQ(message.text, kBody);
    EXPECT_LE(work.seenBy.size(), kSeenByListSize);
    EXPECT_LE(work.path.size(), kPathListSize);
    // 1000 entries of at most 11 characters, plus line starts.
    EXPECT_LT(message.seenBy.size(), 16000u);
    EXPECT_LT(message.path.size(), 4000u);
    // However much was received, the links of this system must still be listed.
    EXPECT_NE(message.tinySeenBy.find("280/5 6"), std::string::npos);
}
