// "MT aware" in a real "TolvoW64 Toss": the JAM writer yields the processor once before each append, seen from
// outside through strace.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "toss_system.h"

namespace {

constexpr int kJamMessages = 5;

// The sched_yield calls in a trace written by strace -o; a call that another thread's splits in two is counted
// once, as its second half reads "<... sched_yield resumed>".
int yieldCalls(const std::string& trace) {
    int calls = 0;
    for (size_t at = trace.find("sched_yield("); at != std::string::npos; at = trace.find("sched_yield(", at + 1))
        ++calls;
    return calls;
}

// The sched_yield calls of a toss of kJamMessages JAM echomail messages (nothing for Hudson) on a system of its
// own, nullopt when strace is missing or cannot trace here.
std::optional<int> yieldsOfToss(bool mtAware) {
    TossSystem s;
    s.addNode(kLinkA, "SECRET");
    s.addArea({.tag = "JAM.ECHO", .jam = s.path("msgbase/jamecho"), .exports = {exportTo(kLinkA)}});
    if (mtAware) s.config().genOptions |= kGenTolvoMtAware;
    s.write();
    std::vector<PackedMessageSample> messages;
    for (int i = 0; i < kJamMessages; ++i)
        messages.push_back(echoMessage("JAM.ECHO", "message " + std::to_string(i), kLinkA));
    s.dropPacket("inbound/", "00000001.pkt", type2PlusHeader(kLinkA, kUs, "SECRET"), messages);

    const std::string tracePath = s.path("yields.trace");
    const ProgramResult r = runProgramUnder({"strace", "-f", "-qq", "-e", "trace=sched_yield", "-o", tracePath},
                                            s.system, "TolvoW64", {"Toss"});
    const bool straceFailed = r.exitCode != 0 && (r.output.starts_with("strace: ") || has(r.output, "\nstrace: "));
    if (r.exitCode == 127 || straceFailed) return std::nullopt;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(s.jam(s.path("msgbase/jamecho")).size(), static_cast<size_t>(kJamMessages)) << r.output;
    return yieldCalls(readFile(tracePath));
}

TEST(TossMtAware, OnYieldsOnceBeforeEachJamAppendAndOffNever) {
    const struct {
        bool mtAware;
        int yields;
    } cases[] = {{true, kJamMessages}, {false, 0}};
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    // The sanitizer runtime yields on its own and its leak check refuses to run under a tracer.
    GTEST_SKIP() << "the yields of a sanitizer build are not the program's";
#endif
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mtAware ? "MT aware" : "not MT aware");
        const std::optional<int> yields = yieldsOfToss(c.mtAware);
        if (!yields) GTEST_SKIP() << "strace is not installed or cannot trace in this container";
        EXPECT_EQ(*yields, c.yields);
    }
}

}  // namespace
