// Scan runs killed at counted file operations, with more mail written in a reader between the runs: each local
// message reaches each link in exactly one bundle that a flow file lists, and no MSGID of ours stands on two
// different messages.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "common/text/string_printf.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_records.h"
#include "msgbase/hudson/hudson_writer.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_outgoing.h"
#include "msgbase/jam/jam_write.h"
#include "platform/fault_hook.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "platform/process.h"
#include "support/message_builder.h"
#include "tosser/flow_listed_mail.h"
#include "tosser/timed_kill.h"
#include "transport/bundles/archive_type.h"

namespace {

constexpr const char* kIdPrefix = "scan-local-";

long localId(const std::string& text) { return numberAfter(text, kIdPrefix); }

// The MSGID line of a text, empty when there is none.
std::string msgIdOf(const std::string& text) {
    const size_t at = text.find("\x01MSGID: ");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\r', at) - at);
}

constexpr uint16_t kHudsonEchoBoard = 10;

// Local messages of a Hudson board, flagged to be sent as a reader leaves them: fields with text+prefix+number+pad.
void writeHudsonLocal(TossSystem& s, uint16_t board, uint8_t unmoved, MessageFields fields, const std::string& prefix,
                      const std::string& pad, long& next, int count) {
    HudsonBase hudson(s.config(), 0);
    hudsonOpenWrite(hudson, HudsonFiles::real);
    const int64_t first = std::max<int64_t>(fileSize(s.path("msgbase/msghdr.bbs")), 0) / 187;
    MessageRecord m(64);
    for (int i = 0; i < count; ++i, ++next) {
        fields.text = prefix + std::to_string(next) + pad + "\r";
        fillMessage(m, fields);
        ASSERT_EQ(hudsonWriteMessage(hudson, m, board, SeenByPath::drop), 0);
    }
    ASSERT_EQ(hudsonCommit(hudson, HudsonFiles::real), 0);
    EXPECT_TRUE(hudsonCloseWrite(hudson, HudsonFiles::real));
    File headers = File::opened(s.path("msgbase/msghdr.bbs"), kOpenReadWrite);
    for (int64_t at = first; at < first + count; ++at) {
        HudsonHeader h{};
        ASSERT_TRUE(headers.readFullyAt(&h, sizeof h, at * 187));
        h.msgAttr |= kHudsonLocal | unmoved;
        ASSERT_TRUE(headers.writeFullyAt(&h, sizeof h, at * 187));
    }
}

class ScanKillTest : public ::testing::Test {
protected:
    std::unique_ptr<TossSystem> s;
    const std::vector<FtnAddress> links{kLinkA, kLinkB};
    long written = 0;

    // archiverDelay slows the archiver, so that kills land while it runs.
    void makeSystem(const char* archiverDelay = nullptr) {
        s = std::make_unique<TossSystem>();
        written = 0;
        std::vector<ExportEntry> exports;
        for (const FtnAddress& link : links) {
            s->addNode(link).archiver = kArchiverZip;
            exports.push_back(exportTo(link));
        }
        s->addArea({.tag = "JAM.ECHO", .jam = s->path("msgbase/jamecho"), .exports = exports});
        s->config().maxPktSizeKb = 1;  // several packets per link, so several hand-overs
        if (archiverDelay) {
            s->dir.write("slowzip", std::string("#!/bin/sh\nsleep ") + archiverDelay + "\nexec zip -j -q \"$@\"\n");
            ASSERT_EQ(::chmod(s->path("slowzip").c_str(), 0755), 0);
            setFieldText(s->config().arcCmd[kArchiverZip], s->path("slowzip") + " %a %f");
        }
        s->write();
    }

    // Local messages waiting in the JAM area, or in a Hudson echo area beside it.
    void makeScanSystem(bool hudson, int waiting, const char* archiverDelay = nullptr) {
        makeSystem(archiverDelay);
        if (hudson) {
            std::vector<ExportEntry> exports;
            for (const FtnAddress& link : links) exports.push_back(exportTo(link));
            s->addArea({.tag = "HUDSON.ECHO", .board = kHudsonEchoBoard, .exports = exports});
            s->config().mbOptions |= kMbScanAlways;  // no echomail.bbs list
            s->write();
        }
        writeLocal(hudson, waiting);
    }

    void writeLocal(bool hudson, int count) {
        if (!hudson) {
            writeInReader(count);
            return;
        }
        writeHudsonLocal(*s, kHudsonEchoBoard, kHudsonUnmovedEchomail,
                         {.from = "Test Sysop", .to = "All", .subject = "local", .date = {2024, 3, 14}, .origin = kUs},
                         kIdPrefix, " " + std::string(300, 'x'), written, count);
    }

    // What a reader does: local messages, without a MSGID, that Scan sends.
    void writeInReader(int count) {
        JamSettings settings;
        settings.messageBaseDir = s->path("msgbase/");
        JamBases reader(settings);
        for (int i = 0; i < count; ++i, ++written) {
            const std::string text = kIdPrefix + std::to_string(written) + " " + std::string(300, 'x') + "\r";
            MessageRecord m = makeMessage({.from = "Test Sysop", .to = "All", .subject = "local", .text = text}, 64);
            ASSERT_TRUE(jamWriteMessage(reader, s->path("msgbase/jamecho"), m, MessageSource::local));
        }
    }

    void expectEachOnce(const std::string& context) {
        const FlowListedMail listed = flowListedMail(*s);
        for (const std::string& line : listed.listedTwice) ADD_FAILURE() << context << line << " listed twice";
        for (const std::string& name : listed.unlisted) ADD_FAILURE() << context << name << " is in no flow file";
        std::map<std::pair<long, std::string>, int> sent;
        std::map<std::string, std::set<long>> byMsgId;
        for (const StoredMessage& m : listed.messages) {
            ++sent[{localId(m.text), formatAddress(m.destination)}];
            if (const std::string msgId = msgIdOf(m.text); !msgId.empty()) byMsgId[msgId].insert(localId(m.text));
        }
        for (long id = 0; id < written; ++id)
            for (const FtnAddress& link : links) {
                const std::pair<long, std::string> key{id, formatAddress(link)};
                EXPECT_EQ(sent[key], 1) << context << "message " << id << " to " << key.second;
            }
        for (const auto& [msgId, ids] : byMsgId)
            EXPECT_EQ(ids.size(), 1u) << context << msgId << " on different messages";
    }
};

TEST_F(ScanKillTest, KilledAtEachOperationLosesDoublesAndReusesNothing) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    bool finishedUnkilled = false;
    for (int n = 1; n < 300 && !finishedUnkilled; n += 2) {
        makeSystem();
        writeInReader(6);
        const ProgramResult killed =
            runProgramUnder({"env", "TOLVO_FAULT=kill:" + std::to_string(n)}, s->system, "TolvoW64", {"Scan"});
        finishedUnkilled = killed.exitCode == 0;
        writeInReader(6);
        const ProgramResult again = runProgram(s->system, "TolvoW64", {"Scan"});
        ASSERT_EQ(again.exitCode, 0) << "kill:" << n << "\n" << again.output;
        EXPECT_FALSE(has(again.output, "is on line")) << "kill:" << n << "\n" << again.output;
        expectEachOnce("kill:" + std::to_string(n) + " ");
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "kill:" << n << "\n" << killed.output << again.output;
        }
    }
    EXPECT_TRUE(finishedUnkilled) << "the kill points did not reach the end of a run";
}

// Messages of the base still waiting to be sent after the Scans.
long unsentLeft(TossSystem& s, bool hudson) {
    long unsent = 0;
    if (hudson) {
        File headers = File::opened(s.path("msgbase/msghdr.bbs"), kOpenRead);
        HudsonHeader h{};
        for (int64_t at = 0; headers && headers.readFullyAt(&h, sizeof h, at * 187); ++at)
            if (h.msgAttr & (kHudsonUnmovedEchomail | kHudsonUnmovedNetmail)) ++unsent;
        return unsent;
    }
    JamSettings settings;
    settings.messageBaseDir = s.path("msgbase/");
    JamBases bases(settings);
    MessageRecord m(64);
    for (uint32_t n = jamFindOutgoing(bases, s.path("msgbase/jamecho"), 0, OutgoingSearch::onward, m); n != 0;
         n = jamFindOutgoing(bases, s.path("msgbase/jamecho"), n + 1, OutgoingSearch::onward, m))
        ++unsent;
    return unsent;
}

// One Scan killed at each counted operation in turn, then one with an operation failing, each followed by a
// Scan to the end, for a JAM and a Hudson area: each message reaches each link exactly once, and every message
// ends marked sent.
TEST_F(ScanKillTest, KilledOrFailedAtEveryOperationThenScannedSendsEachOnceAndMarksAll) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    for (const bool hudson : {false, true}) {
        int operations = 0;  // the first kill point past the end of the run
        for (const std::string fault : {"kill", "fail"}) {
            // Failures at every other operation: a failed write ends the run much as a kill does.
            for (int n = 1; fault == "kill" ? operations == 0 && n < 400 : n < operations;
                 n += fault == "kill" ? 1 : 2) {
                const std::string point = fault == "kill" ? std::to_string(n) : stringPrintf("%d-%d", n, n);
                const std::string context = std::string(hudson ? "Hudson " : "JAM ") + fault + ":" + point + " ";
                makeScanSystem(hudson, 4);
                const ProgramResult faulted =
                    runProgramUnder({"env", "TOLVO_FAULT=" + fault + ":" + point}, s->system, "TolvoW64", {"Scan"});
                if (fault == "kill" && faulted.exitCode == 0) operations = n;
                const ProgramResult again = runProgram(s->system, "TolvoW64", {"Scan"});
                ASSERT_EQ(again.exitCode, 0) << context << "\n" << again.output;
                expectEachOnce(context);
                EXPECT_EQ(unsentLeft(*s, hudson), 0) << context;
                if (::testing::Test::HasFailure()) {
                    ADD_FAILURE() << context << "\n" << faulted.output << again.output;
                    return;
                }
            }
        }
        EXPECT_GT(operations, 0) << "the kill points did not reach the end of a run";
    }
}

// Netmail written locally into the Hudson base's netmail board goes to the netmail directory as a temporary
// message, which gets its final name only after the base's message is marked sent.
TEST_F(ScanKillTest, HudsonNetmailKilledAtEachOperationGoesOnce) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    constexpr uint16_t kNetBoard = 3;
    constexpr const char* kNetPrefix = "hudson-net-";
    bool finishedUnkilled = false;
    for (int n = 1; n < 300 && !finishedUnkilled; n += 2) {
        makeSystem();
        for (auto& board : s->config().netmailBoard) board = kNetBoard;
        s->config().mbOptions |= kMbScanAlways;
        s->write();
        long next = 0;
        auto writeNetmail = [&](int count) {
            writeHudsonLocal(*s, kNetBoard, kHudsonUnmovedNetmail,
                             {.from = "Test Sysop",
                              .to = "Far Sysop",
                              .subject = "net",
                              .date = {2024, 3, 14},
                              .origin = kUs,
                              .destination = kLinkA},
                             kNetPrefix, "", next, count);
        };
        writeNetmail(3);
        const ProgramResult killed =
            runProgramUnder({"env", "TOLVO_FAULT=kill:" + std::to_string(n)}, s->system, "TolvoW64", {"Scan"});
        finishedUnkilled = killed.exitCode == 0;
        writeNetmail(3);
        const ProgramResult again = runProgram(s->system, "TolvoW64", {"Scan"});
        ASSERT_EQ(again.exitCode, 0) << "kill:" << n << "\n" << again.output;
        std::map<long, int> copies;
        std::map<std::string, std::set<long>> byMsgId;
        for (const StoredMessage& m : s->msgFiles("netmail/")) {
            ++copies[numberAfter(m.text, kNetPrefix)];
            byMsgId[msgIdOf(m.text)].insert(numberAfter(m.text, kNetPrefix));
        }
        for (long id = 0; id < next; ++id) EXPECT_EQ(copies[id], 1) << "kill:" << n << " netmail " << id;
        for (const auto& [msgId, ids] : byMsgId) EXPECT_EQ(ids.size(), 1u) << "kill:" << n << " " << msgId;
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "kill:" << n << "\n" << killed.output << again.output;
            return;
        }
    }
    EXPECT_TRUE(finishedUnkilled) << "the kill points did not reach the end of a run";
}

// Rounds of new local mail, each sent by a Scan killed after a random time; then Scans to the end: each message
// reaches each link once, and every message ends marked sent.
class ScanTimedKillSeeds : public ScanKillTest, public ::testing::WithParamInterface<unsigned> {
protected:
    void timedKillRounds(bool hudson);
};

void ScanTimedKillSeeds::timedKillRounds(bool hudson) {
    const unsigned seed = crashSeed(GetParam());
    SCOPED_TRACE("seed " + std::to_string(seed));
    makeScanSystem(hudson, 0, "0.05");
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(5, 250);
    int kills = 0;
    const std::string log = s->path("runs.log");
    for (int round = 0; round < 8; ++round) {
        writeLocal(hudson, 8);
        if (runKilledAfter(s->system, "Scan", std::chrono::milliseconds(delay(random)), log) == 128 + SIGKILL) ++kills;
    }
    for (int round = 0; round < 2; ++round) {
        const ProgramResult r = runProgram(s->system, "TolvoW64", {"Scan"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    EXPECT_GE(kills, 3);
    expectEachOnce("");
    EXPECT_EQ(unsentLeft(*s, hudson), 0);
    if (::testing::Test::HasFailure()) ADD_FAILURE() << readFile(log);
}

TEST_P(ScanTimedKillSeeds, KillsInsideTheArchiverLoseDoubleAndReuseNothing) { timedKillRounds(false); }

TEST_P(ScanTimedKillSeeds, HudsonKillsInsideTheArchiverLoseDoubleAndReuseNothing) { timedKillRounds(true); }

INSTANTIATE_TEST_SUITE_P(Seeds, ScanTimedKillSeeds, ::testing::Values(7u, 1009u, 4242u));

}  // namespace
