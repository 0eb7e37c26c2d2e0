#include "transport/smtp/smtp_message_id.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "support/temp_dir.h"

namespace {

const FtnAddress kSystem{2, 5020, 999, 0};

// The same files and key give the same id (a retry); another key, another file, a file rewritten under its old
// name or another system give another one.
TEST(SmtpMessageId, StableForARetryAndNewForAnythingElse) {
    TempDir dir;
    dir.write("0000abcd.mo0", "first bundle");
    dir.write("0000abcd.tu1", "other bundle");
    const std::vector<std::string> bundle{dir.file("0000abcd.mo0")};
    const std::vector<std::string> other{dir.file("0000abcd.tu1")};
    const std::string id = smtpMessageId(kSystem, "", bundle);

    EXPECT_TRUE(std::regex_match(id, std::regex("<[0-9a-f]{16}@f999\\.n5020\\.z2\\.ftn>"))) << id;
    EXPECT_EQ(smtpMessageId(kSystem, "", bundle), id);
    EXPECT_NE(smtpMessageId(kSystem, "2:5020/999 12345678", bundle), id);
    EXPECT_NE(smtpMessageId(kSystem, "2:5020/999 12345678", bundle),
              smtpMessageId(kSystem, "2:5020/999 12345679", bundle));
    EXPECT_NE(smtpMessageId(kSystem, "", other), id);
    EXPECT_NE(smtpMessageId({2, 5020, 998, 0}, "", bundle), id);

    // The bundle mailed, deleted, and a new one made under the same name.
    ASSERT_EQ(::unlink(bundle[0].c_str()), 0);
    dir.write("0000abcd.mo0", "second bundle, a little longer");
    EXPECT_NE(smtpMessageId(kSystem, "", bundle), id);
}

TEST(SmtpMessageId, PointsAndMissingFilesStillGiveAWellFormedId) {
    const std::string id = smtpMessageId({2, 5020, 999, 7}, "", std::vector<std::string>{"/nonexistent/x.pkt"});
    EXPECT_TRUE(std::regex_match(id, std::regex("<[0-9a-f]{16}@p7\\.f999\\.n5020\\.z2\\.ftn>"))) << id;
}

}  // namespace
