/*
 * Checks the raising of the limit in a child process, since a lowered hard limit would stay with
 * the test program; codes 2 to 4 tell which step failed.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include "platform/descriptor_limit.h"
#include "support/temp_dir.h"

TEST(DescriptorLimit, SoftLimitIsRaisedToTheHardOne) {
    const int code = inChild([] {
        rlimit lowered{100, 300};
        if (setrlimit(RLIMIT_NOFILE, &lowered) != 0) return 2;
        if (raiseDescriptorLimit() != 300) return 3;
        rlimit now{};
        return getrlimit(RLIMIT_NOFILE, &now) == 0 && now.rlim_cur == 300 ? 0 : 4;
    });
    EXPECT_EQ(code, 0);
}
