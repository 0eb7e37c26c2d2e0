// Toss runs killed at random moments (not at counted operations) while zip bundles are unpacked and the mail for
// two zip downlinks is bundled by a slowed archiver, so that kills land inside it. Afterwards every message is
// stored once and each link's every message is in exactly one bundle that a flow file lists.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "flow_listed_mail.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_write.h"
#include "platform/process.h"
#include "support/message_builder.h"
#include "timed_kill.h"
#include "toss_system.h"
#include "transport/bundles/archive_type.h"

namespace {

constexpr const char* kIdPrefix = "timed-id-";
constexpr int kBundles = 16;
constexpr int kRounds = 8;  // two new bundles arrive before each
constexpr int kPacketsPerBundle = 3;
constexpr int kEchoPerPacket = 12;

long messageId(const std::string& text) { return numberAfter(text, kIdPrefix); }

class TossTimedKillTest : public ::testing::Test {
protected:
    TossSystem s;
    const FtnAddress uplink{2, 5020, 7, 0};
    std::vector<FtnAddress> downlinks{kLinkA, kLinkB};
    std::map<long, std::string> echo;        // id -> area
    std::map<std::string, int> readerTexts;  // appended by another program between runs, stored once each
    // Half the mail goes to a Hudson area; TOLVO_CRASH_HUDSON=0 leaves it out.
    const bool withHudson =
        std::getenv("TOLVO_CRASH_HUDSON") == nullptr || std::string(std::getenv("TOLVO_CRASH_HUDSON")) != "0";

    // What a reader or BBS does after a kill, before the next run: appends a local message to the JAM base.
    void writeInReader() {
        JamSettings settings;
        settings.messageBaseDir = s.path("msgbase/");
        JamBases reader(settings);
        const std::string text = "written in a reader " + std::to_string(readerTexts.size()) + "\r";
        MessageRecord m = makeMessage({.from = "Test Sysop", .to = "All", .subject = "local", .text = text}, 64);
        ASSERT_TRUE(jamWriteMessage(reader, s.path("msgbase/jamecho"), m, MessageSource::local));
        readerTexts[text] = 0;
    }

    void SetUp() override {
        s.addNode(uplink);
        for (const FtnAddress& link : downlinks) s.addNode(link).archiver = kArchiverZip;
        std::vector<ExportEntry> all{exportTo(uplink)};
        for (const FtnAddress& link : downlinks) all.push_back(exportTo(link));
        if (withHudson) s.addArea({.tag = "HUD.ECHO", .board = 10, .exports = all});
        s.addArea({.tag = "JAM.ECHO", .jam = s.path("msgbase/jamecho"), .exports = all});
        // The archiver sleeps before it zips, so that kills land while it runs.
        s.dir.write("slowzip", "#!/bin/sh\nsleep 0.1\nexec zip -j -q \"$@\"\n");
        ASSERT_EQ(::chmod(s.path("slowzip").c_str(), 0755), 0);
        setFieldText(s.config().arcCmd[kArchiverZip], s.path("slowzip") + " %a %f");
        s.config().maxPktSizeKb = 8;  // several packets, so several archiver runs per link
        s.write();
        ASSERT_EQ(::mkdir(s.path("arriving").c_str(), 0755), 0);
        long id = 0;
        for (int b = 0; b < kBundles; ++b) {
            std::vector<std::string> members;
            for (int p = 0; p < kPacketsPerBundle; ++p) {
                std::vector<PackedMessageSample> messages;
                for (int m = 0; m < kEchoPerPacket; ++m, ++id) {
                    const std::string tag = withHudson && id % 2 == 0 ? "HUD.ECHO" : "JAM.ECHO";
                    PackedMessageSample sample = echoMessage(tag, kIdPrefix + std::to_string(id) + " text", uplink);
                    const size_t msgid = sample.text.find("\x01MSGID: ");
                    const size_t end = sample.text.find('\r', msgid);
                    sample.text.replace(msgid, end - msgid,
                                        "\x01MSGID: " + formatAddress(uplink) + " " + std::to_string(id + 1));
                    messages.push_back(sample);
                    echo[id] = tag;
                }
                char name[16];
                std::snprintf(name, sizeof name, "%08x.pkt", b * 16 + p + 1);
                s.dropPacket("", name, type2PlusHeader(uplink, kUs), messages);
                members.push_back(s.path(name));
            }
            char bundle[16];
            std::snprintf(bundle, sizeof bundle, "%08x.su%d", b + 1, b % 10);
            std::vector<std::string> zip{"zip", "-j", "-q", s.path("arriving/") + bundle};
            zip.insert(zip.end(), members.begin(), members.end());
            ASSERT_TRUE(runProgram(zip).succeeded()) << "zip is missing";
            for (const std::string& member : members) ::unlink(member.c_str());
        }
    }

    bool inboundEmpty() const { return s.filesIn("inbound/").empty(); }

    // Starts a toss and kills it after the given time; its exit code (128 + 9 when the kill came first).
    int tossKilledAfter(std::chrono::milliseconds delay) {
        return runKilledAfter(s.system, "Toss", delay, s.path("runs.log"));
    }

    // Mail to each link: unpacked from every bundle its flow file lists, each bundle once.
    std::map<std::pair<long, std::string>, int> bundledMail() {
        const FlowListedMail listed = flowListedMail(s);
        for (const std::string& line : listed.listedTwice) ADD_FAILURE() << line << " listed twice";
        for (const std::string& name : listed.unlisted) ADD_FAILURE() << name << " is in no flow file";
        std::map<std::pair<long, std::string>, int> sent;
        for (const StoredMessage& m : listed.messages) ++sent[{messageId(m.text), formatAddress(m.destination)}];
        return sent;
    }

    void run(unsigned seed) {
        seed = crashSeed(seed);
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> delay(20, 450);
        int kills = 0;
        std::vector<std::string> arriving = s.filesIn("arriving/");
        for (int round = 0; round < kRounds; ++round) {
            for (int n = 0; n < 2 && !arriving.empty(); ++n) {
                ASSERT_EQ(::rename(s.path("arriving/" + arriving.back()).c_str(),
                                   s.path("inbound/" + arriving.back()).c_str()),
                          0);
                arriving.pop_back();
            }
            if (tossKilledAfter(std::chrono::milliseconds(delay(random))) == 128 + SIGKILL) {
                ++kills;
                writeInReader();
            }
        }
        for (int round = 0; round < 3; ++round) {
            const ProgramResult r = s.toss();
            ASSERT_EQ(r.exitCode, 0) << r.output;
        }
        EXPECT_GE(kills, kRounds / 2);
        EXPECT_TRUE(inboundEmpty());

        std::map<long, int> stored;
        for (const StoredMessage& m : s.hudson(10)) ++stored[messageId(m.text)];
        for (const StoredMessage& m : s.jam(s.path("msgbase/jamecho"))) {
            if (auto reader = readerTexts.find(m.text); reader != readerTexts.end())
                ++reader->second;
            else
                ++stored[messageId(m.text)];
        }
        for (const auto& [text, times] : readerTexts) EXPECT_EQ(times, 1) << text;
        EXPECT_TRUE(s.hudson(kTestDupBoard).empty());
        EXPECT_TRUE(s.hudson(kTestBadBoard).empty());
        for (const auto& [id, tag] : echo) EXPECT_EQ(stored[id], 1) << "message " << id << " in " << tag;

        const auto sent = bundledMail();
        for (const auto& [id, tag] : echo)
            for (const FtnAddress& link : downlinks)
                EXPECT_EQ(sent.count({id, formatAddress(link)}) ? sent.at({id, formatAddress(link)}) : 0, 1)
                    << "message " << id << " to " << formatAddress(link);
        if (::testing::Test::HasFailure()) ADD_FAILURE() << readFile(s.path("runs.log"));
        // TOLVO_KEEP_FAILED=<dir>: a failed run's system directory is copied there to be looked at.
        if (const char* keep = std::getenv("TOLVO_KEEP_FAILED"); keep && ::testing::Test::HasFailure())
            static_cast<void>(
                runProgram({"cp", "-a", s.path(""), std::string(keep) + "/seed-" + std::to_string(seed)}));
        if (std::getenv("TOLVO_SHOW_RUNS")) std::fputs(readFile(s.path("runs.log")).c_str(), stdout);
    }
};

class TossTimedKillSeeds : public TossTimedKillTest, public ::testing::WithParamInterface<unsigned> {};

// More seeds by hand: TOLVO_CRASH_SEED=N (a timed kill lands differently on every run, whatever the seed).
INSTANTIATE_TEST_SUITE_P(Seeds, TossTimedKillSeeds, ::testing::Values(7u, 1009u, 4242u));

TEST_P(TossTimedKillSeeds, KillsInsideTheArchiverLoseAndDoubleNothing) { run(GetParam()); }

}  // namespace
