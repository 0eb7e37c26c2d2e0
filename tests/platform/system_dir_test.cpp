#include "platform/system_dir.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// Sets TOLVO for one test and restores the previous value.
class TolvoVariable {
public:
    // A null value removes the variable, while "" sets it to an empty text; the fallback test
    // needs both.
    explicit TolvoVariable(const char* value) {
        // Copied before the change, because setenv may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("TOLVO")) saved_ = old;
        if (value)
            setenv("TOLVO", value, 1);
        else
            unsetenv("TOLVO");
    }
    ~TolvoVariable() {
        if (saved_)
            setenv("TOLVO", saved_->c_str(), 1);
        else
            unsetenv("TOLVO");
    }

private:
    // Empty if the variable did not exist, so that it is removed again and not left behind as an
    // empty text.
    std::optional<std::string> saved_;
};

// Follows the link to the running executable, which here is the test program itself.
std::string programDir() { return std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/"; }

}  // namespace

TEST(SystemDirectory, FromTolvoWithSlashAppended) {
    TempDir tmp;
    TolvoVariable env(tmp.path().c_str());
    SystemDirectory dir = findSystemDirectory("/usr/bin/TolvoW64");
    EXPECT_EQ(dir.path, tmp.path() + "/");
    EXPECT_EQ(dir.source, SystemDirSource::Environment);
    EXPECT_EQ(dir.problem, SystemDirProblem::None);
    EXPECT_TRUE(dir.writable);

    // Saves the value set by env; destruction in reverse order puts that back first and then the
    // original.
    TolvoVariable withSlash((tmp.path() + "/").c_str());
    EXPECT_EQ(findSystemDirectory(nullptr).path, tmp.path() + "/");
}

// The test program's directory holds no tolvo.cfg: it is no system directory, and the refusal names TOLVO.
TEST(SystemDirectory, WithoutTolvoADirectoryWithoutConfigurationIsRefused) {
    TempDir tmp;
    struct Case {
        const char* tolvo;
        SystemDirProblem problem;
        std::string why;
    };
    const std::string missing = tmp.file("missing");
    const Case cases[] = {
        {nullptr, SystemDirProblem::None, "TOLVO is not set"},
        {"", SystemDirProblem::None, "TOLVO is not set"},
        {missing.c_str(), SystemDirProblem::TolvoNotDirectory, "TOLVO=" + missing + " is not a directory"},
    };
    for (const Case& c : cases) {
        TolvoVariable env(c.tolvo);
        SystemDirectory dir = findSystemDirectory("TolvoW64");
        EXPECT_EQ(dir.source, SystemDirSource::None);
        EXPECT_EQ(dir.path, "");
        EXPECT_EQ(dir.problem, c.problem);
        EXPECT_EQ(systemDirRefusal(dir),
                  "TOLVO must name the system directory: " + c.why + ", and " + programDir() + " holds no tolvo.cfg");
    }
    TolvoVariable env(tmp.path().c_str());
    EXPECT_EQ(systemDirRefusal(findSystemDirectory(nullptr)), "");
}

TEST(SystemDirectory, TooLongTolvoIsReported) {
    TempDir tmp;
    std::string deep = tmp.path() + "/" + std::string(200, 'a');
    ASSERT_EQ(mkdir(deep.c_str(), 0777), 0);
    deep += "/" + std::string(kSystemDirMax - 1 - deep.size(), 'b');  // with its '/', one too many
    ASSERT_EQ(mkdir(deep.c_str(), 0777), 0);
    TolvoVariable env(deep.c_str());
    SystemDirectory dir = findSystemDirectory(nullptr);
    EXPECT_EQ(dir.problem, SystemDirProblem::TolvoTooLong);
    EXPECT_EQ(dir.source, SystemDirSource::None);
    EXPECT_NE(systemDirRefusal(dir).find(" is longer than 335 characters"), std::string::npos);
    EXPECT_EQ(dir.rejected.size(), kSystemDirMax + 1);

    deep.pop_back();  // exactly the limit fits
    ASSERT_EQ(mkdir(deep.c_str(), 0777), 0);
    TolvoVariable fits(deep.c_str());
    EXPECT_EQ(findSystemDirectory(nullptr).source, SystemDirSource::Environment);
}
