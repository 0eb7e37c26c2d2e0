// The durable commit of a real "TolvoW64 Toss", seen from outside through strace: it flushes the files it wrote,
// each once, and never the whole file system.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "toss_system.h"

namespace {

struct SyncCalls {
    std::map<std::string, int> fileData;   // path -> fdatasync calls
    std::map<std::string, int> wholeFile;  // path -> fsync calls
    int fileSystems = 0;                   // syncfs calls
};

// "fdatasync(5</path>) = 0" in a trace written by strace -y -o; a call that another thread's splits in two keeps
// its argument on the first half, "fdatasync(5</path> <unfinished ...>".
std::string tracedPath(const std::string& line, size_t call) {
    const size_t open = line.find('<', call);
    const size_t close = line.find('>', open);
    if (open == std::string::npos || close == std::string::npos) return {};
    return line.substr(open + 1, close - open - 1);
}

SyncCalls syncCalls(const std::string& trace) {
    SyncCalls calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("resumed>") != std::string::npos) continue;
        if (const size_t at = line.find("fdatasync("); at != std::string::npos)
            ++calls.fileData[tracedPath(line, at)];
        else if (const size_t at = line.find(" fsync("); at != std::string::npos)
            ++calls.wholeFile[tracedPath(line, at)];
        else if (line.find("syncfs(") != std::string::npos)
            ++calls.fileSystems;
    }
    return calls;
}

class TossSyncTest : public ::testing::Test {
protected:
    TossSystem s;
    std::vector<std::string> bases{s.path("msgbase/jamone"), s.path("msgbase/jamtwo")};

    void SetUp() override {
        s.addNode(kLinkA, "SECRET");
        s.addNode(kLinkB);
        s.addArea({.tag = "JAM.ONE", .jam = bases[0], .exports = {exportTo(kLinkA), exportTo(kLinkB)}});
        s.addArea({.tag = "JAM.TWO", .jam = bases[1], .exports = {exportTo(kLinkA), exportTo(kLinkB)}});
        s.write();
        for (int p = 0; p < 3; ++p) {
            std::vector<PackedMessageSample> messages;
            for (int i = 0; i < 4; ++i)
                messages.push_back(echoMessage(i % 2 ? "JAM.TWO" : "JAM.ONE",
                                               "message " + std::to_string(p) + "." + std::to_string(i), kLinkA));
            s.dropPacket("inbound/", "0000000" + std::to_string(p + 1) + ".pkt", type2PlusHeader(kLinkA, kUs, "SECRET"),
                         messages);
        }
    }

    // The flushes of the toss, nullopt when strace is missing or cannot trace here.
    std::optional<SyncCalls> tracedToss() {
        const std::string tracePath = s.path("syncs.trace");
        const ProgramResult r =
            runProgramUnder({"strace", "-f", "-qq", "-y", "-e", "trace=fdatasync,fsync,syncfs", "-o", tracePath},
                            s.system, "TolvoW64", {"Toss"});
        const bool straceFailed = r.exitCode != 0 && (r.output.starts_with("strace: ") || has(r.output, "\nstrace: "));
        if (r.exitCode == 127 || straceFailed) return std::nullopt;
        EXPECT_EQ(r.exitCode, 0) << r.output;
        for (const std::string& base : bases) EXPECT_EQ(s.jam(base).size(), 6u) << base;
        return syncCalls(readFile(tracePath));
    }
};

TEST_F(TossSyncTest, TheCommitFlushesEachFileItWroteOnceAndNoFileSystem) {
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    // The sanitizer's leak check refuses to run under a tracer.
    GTEST_SKIP() << "a sanitizer build cannot be traced";
#endif
#endif
    const std::optional<SyncCalls> calls = tracedToss();
    if (!calls) GTEST_SKIP() << "strace is not installed or cannot trace in this container";
    EXPECT_EQ(calls->fileSystems, 0);
    const auto count = [](const std::map<std::string, int>& byPath, const std::string& path) {
        const auto found = byPath.find(path);
        return found == byPath.end() ? 0 : found->second;
    };
    // One commit for the three packets: each file of each base is flushed once, the outbound packet once, and
    // the directories that got new entries.
    for (const std::string& base : bases) {
        for (const char* extension : {".jhr", ".jdt", ".jdx"})
            EXPECT_EQ(count(calls->fileData, base + extension), 1) << base << extension;
    }
    EXPECT_EQ(count(calls->fileData, s.path("outbound/00000001.tmp")), 1);
    EXPECT_GE(count(calls->wholeFile, s.path("outbound")), 1);
    EXPECT_GE(count(calls->wholeFile, s.path("msgbase")), 1);
    // Nothing else twice but the journal, which is flushed at each record.
    for (const auto& [path, times] : calls->fileData)
        EXPECT_TRUE(times == 1 || path == s.path("tolvo.jnl")) << path << ": " << times;
}

}  // namespace
