// A system directory the mailer's user may not fully use (made by root, say): each refusal names the file and
// the system's reason, not only that something is bad or missing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "toss_system.h"

namespace {

constexpr uid_t kNobody = 65534;

// Under root the run is made as nobody, the owner of the system directory; otherwise as the user running the
// tests, who owns it already. Either way a mode without the owner's bits refuses the file.
std::vector<std::string> asOwner(const std::string& root) {
    if (::geteuid() != 0) return {};
    EXPECT_EQ(::chown(root.c_str(), kNobody, kNobody), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        EXPECT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(TossRights, EachRefusedFileIsNamedWithTheSystemsReason) {
    struct Case {
        std::string file;  // below the system directory; "" for the directory itself
        mode_t mode;
        std::string text;
        std::string named;  // the file the reason line names
        int exitCode;
    };
    const Case cases[] = {
        {"tolvo.cfg", 0, "Can't read: ", "tolvo.cfg", 4},
        {"tolvo.nod", 0, "Bad or missing tolvo.nod", "tolvo.nod", 2},
        {"tolvo.ar", 0444, "Bad or missing tolvo.ar", "tolvo.ar", 1},  // readable, but a toss writes it
        {"msgbase", 0555, "Can't open the program lock ", "msgbase/tolvo.loc", 4},
        {"", 0555, "Can't write ", "tolvo.jnl", 1},  // the toss journal is in the system directory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.empty() ? "system directory" : c.file);
        TossSystem s;
        s.addNode(kLinkA);
        s.addArea({.tag = "HUDSON.ECHO", .board = 10, .exports = {exportTo(kLinkA)}});
        s.write();
        s.dropPacket("inbound/", "00000001.pkt", type2PlusHeader(kLinkA, kUs),
                     {echoMessage("HUDSON.ECHO", "kept for a run that may", kLinkA)});
        const std::vector<std::string> wrapper = asOwner(s.path(""));
        const std::string target = s.path(c.file);
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        const ProgramResult r = runProgramUnder(wrapper, s.system, "TolvoW64", {"Toss"});
        ::chmod(target.c_str(), 0755);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_TRUE(has(r.output, c.text)) << r.output;
        EXPECT_TRUE(has(r.output, s.path(c.named) + ": Permission denied")) << r.output;
        EXPECT_TRUE(s.exists("inbound/00000001.pkt")) << "nothing is lost";
    }
}
