// Runs killed inside the archiver. zip updates a bundle by removing it and renaming its finished temporary copy
// into place: killed between the two, the next run takes that copy as the bundle, instead of removing it as a
// leftover and starting a new bundle without the mail the old one held. zip making a new bundle first creates it
// empty to see that it may: killed then, the next run makes that bundle again, while an empty bundle a mailer sent
// keeps its name for the day.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "common/text/field_text.h"
#include "platform/fault_hook.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "support/fault_environment.h"
#include "toss_system.h"
#include "transport/bundles/archive_type.h"
#include "transport/bundles/bundle_handover.h"
#include "transport/bundles/inbound_bundles.h"

namespace {

// The one bundle of the outbound, by its name: packets, notes and busy flags lie beside it in any order.
std::string bundleIn(const TossSystem& s) {
    for (const std::string& name : s.filesIn("outbound/"))
        if (isBundleName(name)) return s.path("outbound/" + name);
    return {};
}

std::vector<std::string> bundledTexts(const TossSystem& s, const std::string& bundle) {
    const std::string dir = s.path("unpacked/");
    EXPECT_TRUE(runProgram(std::vector<std::string>{"unzip", "-o", "-qq", bundle, "-d", dir}).succeeded()) << bundle;
    std::vector<std::string> texts;
    for (const StoredMessage& m : packetMessages(dir)) texts.push_back(m.text);
    return texts;
}

bool anyHas(const std::vector<std::string>& texts, std::string_view part) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return has(t, part); });
}

// The bundles the outbound's flow files list, by their paths.
std::vector<std::string> listedBundles(const TossSystem& s) {
    std::vector<std::string> bundles;
    for (const std::string& name : s.filesIn("outbound/")) {
        if (!matchFileMask("*.?lo", name)) continue;
        const std::string lines = readFile(s.path("outbound/" + name));
        for (size_t at = 0; at < lines.size();) {
            size_t end = lines.find_first_of("\r\n", at);
            if (end == std::string::npos) end = lines.size();
            std::string line = lines.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && (line[0] == '^' || line[0] == '#' || line[0] == '-')) line.erase(0, 1);
            if (!line.empty()) bundles.push_back(line);
        }
    }
    return bundles;
}

int64_t sizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

struct BundleKillSystem {
    TossSystem s;

    BundleKillSystem() {
        s.addNode(kLinkA, "SECRET").archiver = kArchiverZip;
        s.addNode(kLinkB);
        s.addArea({.tag = "HUDSON.ECHO", .board = 10, .exports = {exportTo(kLinkA), exportTo(kLinkB)}});
    }
    void dropEcho(const std::string& name, const std::string& text) const {
        s.dropPacket("inbound/", name, type2PlusHeader(kLinkB, kUs), {echoMessage("HUDSON.ECHO", text, kLinkB)});
    }
};

}  // namespace

// The exact moment: the archiver has created the new bundle empty, as zip does, when the run is killed (the
// archiver kills its parent there, and dies with it).
TEST(TossArchiverKill, NewBundleLeftEmptyByAKilledArchiverIsMadeAgain) {
    BundleKillSystem k;
    TossSystem& s = k.s;
    const std::string zipCommand(fieldText(s.config().arcCmd[kArchiverZip]));
    s.dir.write("probezip", "#!/bin/sh\n: >\"$1\"\nkill -KILL $PPID\nsleep 10\n");
    ASSERT_EQ(::chmod(s.path("probezip").c_str(), 0755), 0);
    setFieldText(s.config().arcCmd[kArchiverZip], s.path("probezip") + " %a %f");
    s.write();
    k.dropEcho("00000001.pkt", "into a new bundle");
    ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 128 + SIGKILL) << r.output;
    const std::string bundle = bundleIn(s);
    ASSERT_FALSE(bundle.empty()) << r.output;
    ASSERT_EQ(sizeOf(bundle), 0);
    ASSERT_TRUE(listedBundles(s).empty());

    setFieldText(s.config().arcCmd[kArchiverZip], zipCommand);
    s.write();
    r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Removed outbound/" + std::string(fileNamePart(bundle)) +
                                  " that the interrupted archiver left unfinished"))
        << r.output;
    EXPECT_EQ(listedBundles(s), std::vector<std::string>{bundle});
    std::vector<std::string> left;
    for (const std::string& name : s.filesIn("outbound/"))
        if (!matchFileMask("*.?lo", name)) left.push_back(s.path("outbound/" + name));
    EXPECT_EQ(left, std::vector<std::string>{bundle});
    const std::vector<std::string> texts = bundledTexts(s, bundle);
    EXPECT_EQ(
        std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return has(t, "into a new bundle"); }), 1);
}

// A run killed while adding to a bundle the mailer then sent (emptied, its flow line gone): the empty bundle is the
// mailer's, its name is not used again today, and the packet goes into the next bundle.
TEST(TossArchiverKill, SentBundleKeepsItsNameWhenAKilledHandOverNamedIt) {
    BundleKillSystem k;
    TossSystem& s = k.s;
    s.write();
    k.dropEcho("00000001.pkt", "sent before");
    ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string bundle = bundleIn(s);
    ASSERT_FALSE(bundle.empty());
    ASSERT_EQ(::truncate(bundle.c_str(), 0), 0);
    for (const std::string& name : s.filesIn("outbound/")) {
        if (matchFileMask("*.?lo", name)) {
            ASSERT_EQ(::unlink(s.path("outbound/" + name).c_str()), 0);
        }
    }

    const std::string packet = s.path("outbound/0000abcd.pkt");
    s.dir.write("outbound/0000abcd.pkt",
                packetFile(type2PlusHeader(kUs, kLinkA), {echoMessage("HUDSON.ECHO", "handed over next", kLinkB)}));
    ASSERT_TRUE(writeHandOverNote({packet, bundle, s.path("outbound/"), kUs, kLinkA, kArchiverZip,
                                   BundleKind::compressed, Announcement::alreadyMade, BundleStart::existing}));
    r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(sizeOf(bundle), 0);
    const std::vector<std::string> listed = listedBundles(s);
    ASSERT_EQ(listed.size(), 1u) << r.output;
    EXPECT_NE(listed[0], bundle);
    EXPECT_TRUE(anyHas(bundledTexts(s, listed[0]), "handed over next"));
    EXPECT_FALSE(isRegularFile(packet));
}

TEST(TossArchiverKill, BundleRemovedByAKilledArchiverIsPutBack) {
    TossSystem s;
    s.addNode(kLinkA, "SECRET").archiver = kArchiverZip;
    s.addNode(kLinkB);
    s.addArea({.tag = "HUDSON.ECHO", .board = 10, .exports = {exportTo(kLinkA), exportTo(kLinkB)}});
    s.write();
    s.dropPacket("inbound/", "00000001.pkt", type2PlusHeader(kLinkB, kUs),
                 {echoMessage("HUDSON.ECHO", "in the bundle before", kLinkB)});
    ProgramResult r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string bundle = bundleIn(s);
    ASSERT_FALSE(bundle.empty());

    // The next hand-over, killed in zip's last step: the packet and its note, the finished new copy as zip's
    // temporary, the bundle itself removed. A second leftover, cut short, only goes.
    const std::string packet = s.path("outbound/0000abcd.pkt");
    s.dir.write("outbound/0000abcd.pkt",
                packetFile(type2PlusHeader(kUs, kLinkA), {echoMessage("HUDSON.ECHO", "handed over next", kLinkB)}));
    ASSERT_TRUE(writeHandOverNote({packet, bundle, s.path("outbound/"), kUs, kLinkA, kArchiverZip,
                                   BundleKind::compressed, Announcement::alreadyMade, BundleStart::existing}));
    const std::string temporary = s.path("outbound/ziAbCdEf");
    const std::string copy = s.path("outbound/copy.zip");  // zip names an archive without an extension .zip
    ASSERT_TRUE(runProgram(std::vector<std::string>{"cp", bundle, copy}).succeeded());
    ASSERT_TRUE(runProgram(std::vector<std::string>{"zip", "-j", "-q", copy, packet}).succeeded());
    ASSERT_EQ(::rename(copy.c_str(), temporary.c_str()), 0);
    ASSERT_EQ(::unlink(bundle.c_str()), 0);
    s.dir.write("outbound/ziXyZwVu", "PK\x03\x04 cut short");

    r = s.toss();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Put back " + bundle + " from the finished copy")) << r.output;
    EXPECT_TRUE(has(r.output, "Removed archiver's leftover")) << r.output;
    EXPECT_FALSE(s.exists("outbound/ziAbCdEf"));
    EXPECT_FALSE(s.exists("outbound/ziXyZwVu"));
    EXPECT_FALSE(isRegularFile(packet));
    const std::vector<std::string> texts = bundledTexts(s, bundle);
    EXPECT_TRUE(anyHas(texts, "in the bundle before"));
    EXPECT_TRUE(anyHas(texts, "handed over next"));
}

namespace {

// How often each text is in the bundles the flow files list.
std::map<std::string, int> textsInListedBundles(const TossSystem& s, const std::vector<std::string>& wanted) {
    std::map<std::string, int> times;
    for (const std::string& bundle : listedBundles(s)) {
        std::filesystem::remove_all(s.path("unpacked/"));
        for (const std::string& text : bundledTexts(s, bundle))
            for (const std::string& w : wanted)
                if (has(text, w)) ++times[w];
    }
    return times;
}

}  // namespace

// The built-in archiver killed at each file operation of a run that unpacks a bundle and adds to the bundle of the
// run before: the next run ends the unpack and the hand-over, and each message is in the bundles once, with no
// temporary copy, note or unpack directory left.
TEST(TossArchiverKill, BuiltInZipKilledAtEveryOperationLosesAndDoublesNothing) {
    if (!kFaultHookBuilt) GTEST_SKIP() << "built without the fault hook (TOLVO_FAULT_HOOK)";
    namespace fs = std::filesystem;
    const std::vector<std::string> wanted{"in the bundle before", "added by the killed run"};
    TossSystem s;
    s.addNode(kLinkA, "SECRET").archiver = kArchiverZip;
    s.addNode(kLinkB);
    s.addArea({.tag = "PASS.ECHO", .exports = {exportTo(kLinkA), exportTo(kLinkB)}});
    setFieldText(s.config().arcCmd[kArchiverZip], "built-in");
    setFieldText(s.config().unarcCmd[kArchiverZip], "built-in");
    s.write();
    s.dropPacket("inbound/", "00000001.pkt", type2PlusHeader(kLinkB, kUs),
                 {echoMessage("PASS.ECHO", wanted[0], kLinkB)});
    ASSERT_EQ(s.toss().exitCode, 0);
    // The second run's mail comes in a bundle, which the built-in archiver unpacks.
    s.dropPacket("inbound/", "00000002.pkt", type2PlusHeader(kLinkB, kUs),
                 {echoMessage("PASS.ECHO", wanted[1], kLinkB)});
    ASSERT_TRUE(runProgram(std::vector<std::string>{"zip", "-j", "-q", "-m", s.path("inbound/0000FFFF.MO0"),
                                                    s.path("inbound/00000002.pkt")})
                    .succeeded());
    // Each kill point starts from this state, put back in the same place (the configuration names its paths).
    TempDir snapshot;
    fs::copy(s.dir.path(), snapshot.path(), fs::copy_options::recursive);
    int killed = 0;
    for (unsigned at = 1; at < 400; ++at) {
        SCOPED_TRACE("kill at operation " + std::to_string(at));
        for (const auto& entry : fs::directory_iterator(s.dir.path())) fs::remove_all(entry.path());
        fs::copy(snapshot.path(), s.dir.path(), fs::copy_options::recursive);
        ProgramResult r;
        {
            FaultEnvironment fault("kill:" + std::to_string(at));
            r = s.toss();
        }
        if (r.exitCode != 128 + SIGKILL) {
            ASSERT_EQ(r.exitCode, 0) << r.output;
            break;  // past the run's last operation: every point is swept
        }
        ++killed;
        // Killed between creating its busy flag and writing its mark in it, the flag cannot be told from the
        // mailer's: the sysop takes it away.
        for (const std::string& name : s.filesIn("outbound/"))
            if (matchFileMask("*.bsy", name) && sizeOf(s.path("outbound/" + name)) == 0)
                ::unlink(s.path("outbound/" + name).c_str());
        // Packets of a bundle whose unpack was interrupted come into inbound at the next run, for the one after.
        for (int run = 0; run < 2 && (run == 0 || !s.filesIn("inbound/").empty()); ++run) {
            r = s.toss();
            ASSERT_EQ(r.exitCode, 0) << r.output;
        }
        const std::map<std::string, int> times = textsInListedBundles(s, wanted);
        for (const std::string& w : wanted) EXPECT_EQ(times.count(w) ? times.at(w) : 0, 1) << w << "\n" << r.output;
        for (const std::string& name : s.filesIn("outbound/"))
            EXPECT_TRUE(isBundleName(name) || matchFileMask("*.?lo", name)) << name << " left\n" << r.output;
        EXPECT_TRUE(s.filesIn("inbound/").empty()) << r.output;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(killed, 5);
}
