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

// The packet and message numbers a text carries.
std::pair<int, int> numbersOf(const std::string& text) {
    int packet = -1, message = -1;
    const size_t at = text.find("packet ");
    if (at != std::string::npos) std::sscanf(text.c_str() + at, "packet %d message %d", &packet, &message);
    return {packet, message};
}

std::string numbered(int packet, int message) {
    return "packet " + std::to_string(packet) + " message " + std::to_string(message) + " ";
}

class TossHudsonFullTest : public TossRunTest {
protected:
    int perPacket = 2;
    uint32_t room = 560;  // text records left in the base before the run
    std::set<std::pair<int, int>> numberedMessages;

    // Another program's text records fill the base up to room (no header counts them: the toss only adds), and
    // kPackets packets of perPacket messages each come in.
    template <typename MakeMessage>
    void prepare(MakeMessage make) {
        s.write();
        s.dir.write("msgbase/msgtxt.bbs", "");
        ASSERT_EQ(::truncate(s.path("msgbase/msgtxt.bbs").c_str(),
                             static_cast<off_t>(kHudsonMaxTextRecords - room) * sizeof(HudsonTextRecord)),
                  0);
        for (int p = 0; p < kPackets; ++p) {
            std::vector<PackedMessageSample> messages;
            for (int m = 0; m < perPacket; ++m) {
                messages.push_back(make(p, m));
                if (numbersOf(messages.back().text).first >= 0) numberedMessages.emplace(p, m);
            }
            char name[16];
            std::snprintf(name, sizeof name, "%08x.pkt", p + 1);
            s.dropPacket("inbound/", name, fromA(), messages);
        }
    }

    std::set<int> packetsLeft() const {
        std::set<int> left;
        for (const std::string& name : s.filesIn("inbound/"))
            if (name.ends_with(".pkt")) left.insert(std::stoi(name, nullptr, 16) - 1);
        return left;
    }

    // Every numbered message of the packets not in keptBack is in the list once; none of the others.
    void expectWholePacketsOnce(const std::set<int>& keptBack, const std::vector<StoredMessage>& list) const {
        std::map<std::pair<int, int>, int> seen;
        size_t numbers = 0;
        for (const StoredMessage& m : list) {
            const auto number = numbersOf(m.text);
            if (number.first < 0) continue;
            ++seen[number];
            ++numbers;
        }
        size_t expected = 0;
        for (const auto& [p, m] : numberedMessages) {
            EXPECT_EQ(seen[std::make_pair(p, m)], keptBack.count(p) ? 0 : 1) << "packet " << p << " message " << m;
            if (!keptBack.count(p)) ++expected;
        }
        EXPECT_EQ(numbers, expected);
    }

    // The run stored as many packets as fit: one more would have passed the limit.
    void expectFilledAsFarAsItFits(const ProgramResult& r) const {
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(has(r.output, "The Hudson message base is full: purge and pack it with TolkitW64 Maint"))
            << r.output;
        const std::set<int> left = packetsLeft();
        ASSERT_FALSE(left.empty()) << r.output;
        const size_t stored = kPackets - left.size();
        ASSERT_NE(stored, 0u) << r.output;
        const int64_t used = static_cast<int64_t>(s.dir.read("msgbase/msgtxt.bbs").size() / sizeof(HudsonTextRecord)) -
                             (kHudsonMaxTextRecords - room);
        const int64_t onePacket = used / static_cast<int64_t>(stored);
        EXPECT_GT(used + onePacket, int64_t{room}) << used << " records stored in " << stored << " packets\n"
                                                   << r.output;
    }
};

TEST_F(TossHudsonFullTest, PacketsBeforeTheOneThatDoesNotFitAreStored) {
    prepare([](int p, int m) {
        return echoMessage("HUDSON.ECHO", numbered(p, m) + std::string(2000, static_cast<char>('a' + (p + m) % 26)),
                           kLinkA);
    });
    const ProgramResult r = s.toss();
    expectFilledAsFarAsItFits(r);
    EXPECT_TRUE(has(r.output, "Maximum message base size has been reached (# records)")) << r.output;
    EXPECT_TRUE(has(r.output, "Hudson echo write error")) << r.output;
    EXPECT_TRUE(has(r.output, "msgbase/msgtxt.bbs: File too large")) << r.output;
    EXPECT_FALSE(has(r.output, "No such file or directory")) << r.output;
    // Packets far from the limit still shared a commit: two started before the first was disposed of.
    const size_t firstDisposal = r.output.find("Deleted: ");
    ASSERT_NE(firstDisposal, std::string::npos) << r.output;
    const size_t second = r.output.find("Processing ", r.output.find("Processing ") + 1);
    EXPECT_LT(second, firstDisposal) << r.output;

    const std::set<int> left = packetsLeft();
    const auto stored = s.hudson(10);
    expectWholePacketsOnce(left, stored);
    expectWholePacketsOnce(left, s.packetMessages("outbound/"));  // link B's copies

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

// Packets of small messages that grow most on the way into the base: where the room a packet could take is
// underestimated, a commit group fails whole and the run stores less than fits.
enum class Growth { badArea, duplicate, importedSeenBy };

class TossHudsonFullGrowthTest : public TossHudsonFullTest, public ::testing::WithParamInterface<Growth> {};

INSTANTIATE_TEST_SUITE_P(Kinds, TossHudsonFullGrowthTest,
                         ::testing::Values(Growth::badArea, Growth::duplicate, Growth::importedSeenBy));

TEST_P(TossHudsonFullGrowthTest, SmallMessagesFillTheBaseAsFarAsTheyFit) {
    perPacket = 30;
    room = 700;
    const Growth growth = GetParam();
    if (growth == Growth::importedSeenBy) {
        s.areas[0].options |= kAreaImportSeenByPath;
        s.areas[0].exports.push_back(exportTo(kLinkC));
    }
    prepare([growth](int p, int m) {
        switch (growth) {
            case Growth::badArea: return echoMessage("NOT.CONFIGURED", numbered(p, m), kLinkA);
            // Every other message is one of the same few texts: the dup board gets them with a Via line.
            case Growth::duplicate:
                return echoMessage("HUDSON.ECHO", m % 2 == 0 ? numbered(p, m) : "the same " + std::to_string(m),
                                   kLinkA);
            case Growth::importedSeenBy: break;
        }
        return echoMessage("HUDSON.ECHO", numbered(p, m), kLinkA);
    });
    const ProgramResult r = s.toss();
    expectFilledAsFarAsItFits(r);
    expectWholePacketsOnce(packetsLeft(), s.hudson());
}

// Without a Hudson board nothing goes there: a full Hudson base changes nothing, the packets still share a commit.
TEST_F(TossHudsonFullTest, WithoutHudsonBoardsTheCommitGroupsStay) {
    std::erase_if(s.areas, [](const AreaSetup& area) { return area.board != 0; });
    s.config().badBoard = 0;
    s.config().dupBoard = 0;
    room = 0;
    prepare([](int p, int m) { return echoMessage("JAM.ECHO", numbered(p, m) + std::string(60000, 'j'), kLinkA); });
    const ProgramResult r = s.toss();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(packetsLeft().empty()) << r.output;
    const size_t second = r.output.find("Processing ", r.output.find("Processing ") + 1);
    EXPECT_LT(second, r.output.find("Deleted: ")) << r.output;
    expectWholePacketsOnce({}, s.jam(s.path("msgbase/jamecho")));
}

}  // namespace
