// Each packet Pack writes for a route target is read by crashmail running as that target: it takes the packet as
// addressed to itself, with our password, and finds the netmail's addresses in its INTL, FMPT and TOPT lines.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/crashmail.h"
#include "tosser/pack/pack_system.h"

namespace {

namespace fs = std::filesystem;

struct RouteCase {
    const char* name;
    FtnAddress target;       // the packet's destination
    FtnAddress origin;       // of the netmail
    FtnAddress destination;  // of the netmail
    std::vector<std::string> kludges;
};

// The packets crashmail made of the netmail it routed on, in its outbound and point directories.
std::vector<StoredMessage> routedOn(const std::string& root) {
    std::vector<StoredMessage> found;
    for (const auto& entry : fs::recursive_directory_iterator(root + "cmout"))
        if (entry.is_regular_file())
            for (StoredMessage& m :
                 packetMessages(entry.path().parent_path().string() + "/", entry.path().filename().string()))
                found.push_back(std::move(m));
    return found;
}

TEST(PackRouteCrashmail, EachTargetReadsItsPacket) {
    const std::vector<RouteCase> cases{
        {"direct, from our point",
         {2, 5020, 1, 0},
         {2, 5020, 999, 5},
         {2, 5020, 1, 0},
         {"\x01INTL 2:5020/1 2:5020/999\r",
          "\x01"
          "FMPT 5\r"}},
        {"via a node", {2, 5020, 2, 0}, kUs, {2, 5020, 7, 0}, {"\x01INTL 2:5020/7 2:5020/999\r"}},
        {"via the net host", {2, 5030, 0, 0}, kUs, {2, 5030, 44, 0}, {"\x01INTL 2:5030/44 2:5020/999\r"}},
        {"node table, to a point",
         {2, 5020, 3, 0},
         kUs,
         {2, 5020, 3, 4},
         {"\x01INTL 2:5020/3 2:5020/999\r", "\x01TOPT 4\r"}},
    };
    PackSystem s;
    for (const RouteCase& c : cases) s.addNode(c.target, "PKTPW");
    s.nodes.back().options |= kNodePackNetmail;
    s.writeRules({"2:5020/1", "2:5020/* EXCEPT 2:5020/1 VIA 2:5020/2", "2:5030/* VIA HOST"});
    s.write();
    unsigned number = 0;
    for (const RouteCase& c : cases)
        s.writeNetmail(++number, {c.origin, c.destination, kAttrLocal | kAttrPrivate, std::string(c.name) + "\r"});
    const ProgramResult r = s.pack();
    ASSERT_EQ(r.exitCode, 0) << r.output;

    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string packet;
        for (const std::string& name : listDirectory(s.path("outbound/"))) {
            const auto messages = packetMessages(s.path("outbound/"), name);
            if (name.ends_with(".pkt") && messages.size() == 1 && messages[0].destination == c.target) packet = name;
        }
        ASSERT_FALSE(packet.empty()) << "one packet for the target, with its one netmail\n" << r.output;
        for (const std::string& kludge : c.kludges)
            EXPECT_TRUE(has(packetMessages(s.path("outbound/"), packet)[0].text, kludge)) << kludge;

        // crashmail as the target: CHECKPKTDEST and the password make it refuse a packet that is not for it.
        TempDir peer;
        const std::string root = peer.path() + "/";
        const std::string aka = formatAddressFull(c.target);
        const std::string to = formatAddressFull(c.destination);
        const std::string route = c.destination == c.target ? "" : "ROUTE \"" + to + "\" \"" + to + "\" " + aka + "\n";
        crashmailPrefs(root, aka, route);  // makes its directories
        fs::copy_file(s.path("outbound/" + packet), root + "in/" + packet);
        ASSERT_EQ(crashmailToss(root, aka, route), "");
        const std::string log = readFile(root + "crashmail.log");
        EXPECT_TRUE(has(log, "/ pw")) << log;
        EXPECT_TRUE(jamMessages(root + "msg/BAD").empty()) << log;

        if (c.destination == c.target) {
            // For itself: tossed into its netmail base with both 4D addresses.
            const auto stored = jamMessages(root + "msg/NETMAIL");
            ASSERT_EQ(stored.size(), 1u) << log;
            EXPECT_EQ(stored[0].origin, c.origin);
            EXPECT_EQ(stored[0].destination, c.destination);
            EXPECT_TRUE(has(stored[0].text, c.name)) << stored[0].text;
        } else {
            // In transit: routed on to the destination, which crashmail read from the kludges and writes again.
            EXPECT_TRUE(has(log, "Routing message to " + to)) << log;
            const auto routed = routedOn(root);
            ASSERT_EQ(routed.size(), 1u) << log;
            EXPECT_EQ(routed[0].destination, c.destination) << log;
            for (const std::string& kludge : c.kludges) EXPECT_TRUE(has(routed[0].text, kludge)) << kludge;
            EXPECT_TRUE(has(routed[0].text, c.name));
        }
    }
}

}  // namespace
