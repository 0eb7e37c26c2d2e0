#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive_builders.h"
#include "outbound_fixture.h"
#include "platform/directory.h"
#include "platform/process.h"
#include "transport/bundles/bundle_unpack.h"
#include "transport/bundles/zip/builtin_unpack.h"

namespace {

namespace fs = std::filesystem;

// 2 GiB of zeros in a few MB: one fully flushed deflate block of zeros repeated, as the block after a full
// flush does not look back.
ZipMember zeroBomb(const std::string& name) {
    constexpr uInt kChunk = 1u << 20;
    constexpr int kChunks = 2048;
    const std::string zeros(kChunk, '\0');
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string block(kChunk, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = kChunk;
    z.next_out = reinterpret_cast<Bytef*>(block.data());
    z.avail_out = kChunk;
    deflate(&z, Z_FULL_FLUSH);
    block.resize(kChunk - z.avail_out);
    deflateEnd(&z);
    ZipMember m{name, {}, false, true, 0, 0};
    for (int i = 0; i < kChunks; ++i) m.data += block;
    m.data += std::string("\x03\x00", 2);  // the final empty block
    const uLong one = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), kChunk);
    uLong crc = one;
    for (int i = 1; i < kChunks; ++i) crc = crc32_combine(crc, one, kChunk);
    m.crc = static_cast<uint32_t>(crc);
    m.size = static_cast<uint32_t>(uint64_t{kChunk} * kChunks);
    return m;
}

// The console, where every log line goes too.
struct LogCapture {
    LogCapture() { testing::internal::CaptureStdout(); }
    std::string text() {
        if (!taken_) captured_ = testing::internal::GetCapturedStdout();
        taken_ = true;
        return captured_;
    }
    ~LogCapture() { text(); }

private:
    bool taken_ = false;
    std::string captured_;
};

class BuiltInUnpack : public ::testing::Test, protected OutboundFixture {
protected:
    BuiltInUnpack() {
        setFieldText(cfg.unarcCmd[1], "built-in");
        setFieldText(cfg.unarcCmd[9], "");  // no General Unpack Shell: an empty slot falls back to the built-in one
    }
    std::vector<std::string> inboundNames() { return sorted(listDirectory(inbound())); }
    std::vector<std::string> unpack(const std::string& name) { return sorted(unpackBundle(cfg, {inbound(name), 0})); }
    void makeWith(const std::vector<std::string>& args) {
        ASSERT_TRUE(programOnPath(args[0])) << args[0] << " is missing";
        ASSERT_TRUE(runProgram(args, temp.path()).succeeded()) << args[0];
    }
    void freshInbound() {
        fs::remove_all(inbound());
        fs::create_directory(inbound());
    }
    std::string packet = packetBytes({2, 5020, 1, 0}, {2, 5020, 999, 0}, std::string(500, 'm'));
};

// Each hostile member gives its line and goes; the good ones before and after it come up whole.
TEST_F(BuiltInUnpack, HostileMembersGoAndTheGoodOnesStay) {
    temp.write("outside.pkt", "original");
    const std::string outside = temp.file("outside.pkt");
    setFieldText(cfg.unarcCmd[1], "built-in 1");
    struct Case {
        const char* what;
        ZipMember member;
        std::string line;  // in the log
    };
    const Case cases[] = {
        {"parent path",
         {"../outside.pkt", "overwritten"},
         "Member ../outside.pkt of bundle b.mo0 skipped: it has a path"},
        {"absolute path", {outside, "absolute"}, "skipped: it has a path"},
        {"symlink", {"link.pkt", outside, true}, "Member link.pkt of bundle b.mo0 skipped: a link"},
        {"subdirectory", {"sub/deep.pkt", "deep"}, "skipped: it has a path"},
        {"wildcard name", {"*.PKT", "starred"}, "Member *.PKT of bundle b.mo0 stored as member1.pkt"},
        {"bad CRC", {"crc.pkt", "damaged", false, false, 0, 0, true}, "Member crc.pkt of bundle b.mo0 skipped: "},
        {"2 GB bomb", zeroBomb("bomb.pkt"), "skipped: it unpacks to more than the bound of 1 MB"},
    };
    for (const Case& c : cases) {
        freshInbound();
        temp.write("in/b.mo0", zipArchive({{"first.pkt", "first"}, c.member, {"LAST.BCL", "last"}}));
        LogCapture log;
        std::vector<std::string> expected{"LAST.BCL", "first.pkt"};
        if (std::string(c.what) == "wildcard name") expected.push_back("member1.pkt");
        EXPECT_EQ(unpack("b.mo0"), expected) << c.what;
        EXPECT_EQ(inboundNames(), expected) << c.what;
        EXPECT_EQ(temp.read("in/first.pkt"), "first") << c.what;
        EXPECT_EQ(temp.read("in/LAST.BCL"), "last") << c.what;
        EXPECT_NE(log.text().find(c.line), std::string::npos) << c.what << "\n" << log.text();
        EXPECT_EQ(temp.read("outside.pkt"), "original") << c.what;
        EXPECT_EQ(sorted(listDirectory(temp.path())), (std::vector<std::string>{"in", "out", "outside.pkt"}));
    }
}

// A bundle cut off in transfer has no directory at its end: the members before the cut are tossed.
TEST_F(BuiltInUnpack, TruncatedBundleGivesTheMembersBeforeTheCut) {
    const std::string whole = zipArchive({{"a.pkt", packet}, {"b.pkt", packet}, {"c.pkt", packet}});
    temp.write("in/b.mo0", whole.substr(0, 2 * (30 + 5 + packet.size()) + 100));
    LogCapture log;
    EXPECT_EQ(unpack("b.mo0"), (std::vector<std::string>{"a.pkt", "b.pkt"}));
    EXPECT_EQ(temp.read("in/b.pkt"), packet);
    EXPECT_NE(log.text().find("Member c.pkt of bundle b.mo0 skipped"), std::string::npos) << log.text();

    // Nothing readable at all: set aside as with a failing archiver.
    freshInbound();
    temp.write("in/b.mo0", "PK\x03\x04 not a zip at all");
    EXPECT_TRUE(unpack("b.mo0").empty());
    EXPECT_EQ(inboundNames(), (std::vector<std::string>{"b.mo0.unpack_error"}));
}

// Reading stops at its time bound with a line, whatever the archive still holds (a bound of 0 is spent at once).
TEST_F(BuiltInUnpack, ReadingStopsAtItsTimeBound) {
    temp.write("in/b.mo0", zipArchive({{"a.pkt", "mail"}}));
    fs::create_directory(temp.file("files"));
    BuiltInSetting setting;
    setting.maxReadMs = 0;
    const ::BuiltInUnpack r = unpackBuiltIn(inbound("b.mo0"), "b.mo0", BuiltInFormat::zip, temp.file("files"), setting);
    EXPECT_EQ(r.outcome, BuiltInOutcome::damaged);
    EXPECT_EQ(r.written, 0u);
    ASSERT_FALSE(r.notes.empty());
    EXPECT_EQ(r.notes.front().text, "Bundle b.mo0 took more than 0 s to read: the rest of it is skipped");
    EXPECT_TRUE(listDirectory(temp.file("files")).empty());
}

// The archives of the other programs, read built-in, give the packet byte for byte; with no command for the
// type and no General Unpack Shell the built-in reader steps in for the formats it knows.
TEST_F(BuiltInUnpack, ArchivesOfOtherProgramsAreRead) {
    temp.write("c0de0001.pkt", packet);
    const std::string member = temp.file("c0de0001.pkt");
    struct Case {
        const char* what;
        std::vector<std::string> make;  // empty: the LZH archive of the test
        std::string bundle;
        int slot;
        std::string command;
    };
    const Case cases[] = {
        {"zip", {"zip", "-j", "-q", inbound("z.mo0"), member}, "z.mo0", 1, "built-in"},
        {"7zip writes zip", {"7zz", "a", "-tzip", "-bd", inbound("s.mo0"), member}, "s.mo0", 1, "built-in"},
        {"zip, slot empty", {"zip", "-j", "-q", inbound("e.mo0"), member}, "e.mo0", 1, ""},
        {"lzh", {}, "h.mo0", 2, "built-in"},
    };
    for (const Case& c : cases) {
        freshInbound();
        if (c.make.empty())
            temp.write("in/" + c.bundle, lzhArchive("c0de0001.pkt", packet));
        else
            makeWith(c.make);
        setFieldText(cfg.unarcCmd[c.slot], c.command);
        EXPECT_EQ(unpack(c.bundle), (std::vector<std::string>{"c0de0001.pkt"})) << c.what;
        EXPECT_EQ(inboundNames(), (std::vector<std::string>{"c0de0001.pkt"})) << c.what;
        EXPECT_EQ(temp.read("in/c0de0001.pkt"), packet) << c.what;
    }
    // A format the built-in reader does not know is not taken for one it does.
    freshInbound();
    makeWith({"arj", "a", "-e", "-y", inbound("j.mo0"), member});
    setFieldText(cfg.unarcCmd[5], "built-in");
    EXPECT_TRUE(unpack("j.mo0").empty());
    EXPECT_EQ(inboundNames(), (std::vector<std::string>{"j.mo0.undefined_archiver"}));
    // Nor 7z, whose reader takes the memory its header declares: without GUS its type is not known here.
    freshInbound();
    makeWith({"7zz", "a", "-t7z", "-bd", inbound("x.mo0"), member});
    setFieldText(cfg.unarcCmd[9], "");
    EXPECT_TRUE(unpack("x.mo0").empty());
    EXPECT_EQ(inboundNames(), (std::vector<std::string>{"x.mo0.unknown_archiver"}));
}

// Started ahead in a thread, it writes only its private directory until the bundle's turn.
TEST_F(BuiltInUnpack, StartedAheadInAThread) {
    temp.write("in/a.mo0", zipArchive({{"a.pkt", "mail a"}}));
    temp.write("in/c.mo2", zipArchive({{"c.pkt", "mail c"}}));
    const InboundBundle a{inbound("a.mo0"), 0}, c{inbound("c.mo2"), 0};
    std::unique_ptr<UnpackAhead> ahead = startUnpackAhead(cfg, a);
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(unpackBundle(cfg, a, std::move(ahead)), (std::vector<std::string>{"a.pkt"}));
    startUnpackAhead(cfg, c).reset();  // dropped: waited for, its directory gone
    EXPECT_EQ(inboundNames(), (std::vector<std::string>{"a.pkt", "c.mo2"}));
}

}  // namespace
