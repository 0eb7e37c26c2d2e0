// zip updates a bundle by removing it and renaming its finished temporary copy into place. A run killed between
// the two leaves no bundle, only the "zi" copy: the next run takes that copy as the bundle, instead of removing it
// as a leftover and starting a new bundle without the mail the old one held.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/file_ops.h"
#include "platform/process.h"
#include "toss_system.h"
#include "transport/bundles/archive_type.h"
#include "transport/bundles/bundle_handover.h"

namespace {

std::string bundleIn(const TossSystem& s) {
    for (const std::string& name : s.filesIn("outbound/"))
        if (!matchFileMask("*.?lo", name)) return s.path("outbound/" + name);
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

}  // namespace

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
                                   BundleKind::compressed, Announcement::alreadyMade}));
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
