// A Hudson base that fills up in the middle of the inbound packets: the packets before the one that does not fit
// are stored and handed on, that one and the rest stay, the log says what to do, and the run ends with the disk
// error's exit code.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <set>

#include "msgbase/hudson/hudson_records.h"
#include "toss_system.h"

namespace {

constexpr int kPackets = 40;
constexpr int kPerPacket = 2;
constexpr uint32_t kRoom = 560;  // text records left in the base before the run

std::string body(int packet, int message) {
    return "packet " + std::to_string(packet) + " message " + std::to_string(message) + " " +
           std::string(2000, static_cast<char>('a' + (packet + message) % 26));
}

// The packet and message numbers a text carries.
std::pair<int, int> numbersOf(const std::string& text) {
    int packet = -1, message = -1;
    const size_t at = text.find("packet ");
    if (at != std::string::npos) std::sscanf(text.c_str() + at, "packet %d message %d", &packet, &message);
    return {packet, message};
}

class TossHudsonFullTest : public TossRunTest {
protected:
    void SetUp() override {
        TossRunTest::SetUp();
        s.write();
        // Another program's text records fill the base up to kRoom (no header counts them: the toss only adds).
        s.dir.write("msgbase/msgtxt.bbs", "");
        ASSERT_EQ(::truncate(s.path("msgbase/msgtxt.bbs").c_str(),
                             static_cast<off_t>(kHudsonMaxTextRecords - kRoom) * sizeof(HudsonTextRecord)),
                  0);
        for (int p = 0; p < kPackets; ++p) {
            std::vector<PackedMessageSample> messages;
            for (int m = 0; m < kPerPacket; ++m) messages.push_back(echoMessage("HUDSON.ECHO", body(p, m), kLinkA));
            char name[16];
            std::snprintf(name, sizeof name, "%08x.pkt", p + 1);
            s.dropPacket("inbound/", name, fromA(), messages);
        }
    }

    std::set<int> packetsLeft() const {
        std::set<int> left;
        for (const std::string& name : s.filesIn("inbound/")) left.insert(std::stoi(name, nullptr, 16) - 1);
        return left;
    }

    // Every message of the packets not in keptBack is in the list once; none of the others.
    static void expectWholePacketsOnce(const std::set<int>& keptBack, const std::vector<StoredMessage>& list) {
        std::map<std::pair<int, int>, int> seen;
        for (const StoredMessage& m : list) ++seen[numbersOf(m.text)];
        for (int p = 0; p < kPackets; ++p)
            for (int m = 0; m < kPerPacket; ++m)
                EXPECT_EQ(seen[std::make_pair(p, m)], keptBack.count(p) ? 0 : 1) << "packet " << p << " message " << m;
        EXPECT_EQ(list.size(), static_cast<size_t>((kPackets - static_cast<int>(keptBack.size())) * kPerPacket));
    }
};

TEST_F(TossHudsonFullTest, PacketsBeforeTheOneThatDoesNotFitAreStored) {
    const ProgramResult r = s.toss();
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(has(r.output, "Maximum message base size has been reached (# records)")) << r.output;
    EXPECT_TRUE(has(r.output, "The Hudson message base is full: purge and pack it with TolkitW64 Maint")) << r.output;
    EXPECT_TRUE(has(r.output, "Hudson echo write error")) << r.output;
    EXPECT_TRUE(has(r.output, "msgbase/msgtxt.bbs: File too large")) << r.output;
    EXPECT_FALSE(has(r.output, "No such file or directory")) << r.output;
    // Packets far from the limit still shared a commit: two started before the first was disposed of.
    const size_t firstDisposal = r.output.find("Deleted: ");
    ASSERT_NE(firstDisposal, std::string::npos) << r.output;
    const size_t second = r.output.find("Processing ", r.output.find("Processing ") + 1);
    EXPECT_LT(second, firstDisposal) << r.output;

    const std::set<int> left = packetsLeft();
    ASSERT_FALSE(left.empty());
    ASSERT_LT(left.size(), static_cast<size_t>(kPackets));
    const auto stored = s.hudson(10);
    expectWholePacketsOnce(left, stored);
    expectWholePacketsOnce(left, s.packetMessages("outbound/"));  // link B's copies
    // As many as fit: one more packet would pass the limit.
    const int64_t used = static_cast<int64_t>(s.dir.read("msgbase/msgtxt.bbs").size() / sizeof(HudsonTextRecord)) -
                         (kHudsonMaxTextRecords - kRoom);
    const int64_t perPacket = used * kPerPacket / static_cast<int64_t>(stored.size());
    EXPECT_GT(used + perPacket, int64_t{kRoom}) << used << " records stored, " << perPacket << " a packet";

    // The next run fails at the same place with nothing lost or doubled.
    const ProgramResult again = s.toss();
    EXPECT_EQ(again.exitCode, 1) << again.output;
    EXPECT_EQ(packetsLeft(), left);
    EXPECT_EQ(s.hudson(10).size(), stored.size());

    // With the base emptied (a Maint that purged everything) the rest is stored, the first ones not again.
    for (const char* name : {"msghdr.bbs", "msgtxt.bbs", "msgidx.bbs", "msgtoidx.bbs", "msginfo.bbs"})
        ::unlink(s.path(std::string("msgbase/") + name).c_str());
    const ProgramResult rest = s.toss();
    EXPECT_EQ(rest.exitCode, 0) << rest.output;
    EXPECT_TRUE(packetsLeft().empty());
    std::set<int> before;
    for (int p = 0; p < kPackets; ++p)
        if (!left.count(p)) before.insert(p);
    expectWholePacketsOnce(before, s.hudson(10));
}

}  // namespace
