/*
 * Checks time conversion, the zone offset, the clocks, free-space figures and the stop-signal flag
 * against the running system. Two tests change state that belongs to the whole process: one the TZ
 * variable and the C library's zone data, the other the signal handling and the stop flag. The
 * first puts TZ back at its end, and the second clears the flag.
 */
#include "platform/clock.h"
#include "platform/disk_space.h"
#include "platform/signals.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>

TEST(Clock, ConvertibleRange) {
    std::tm tm{};
    EXPECT_FALSE(localTime(-1, tm));
    EXPECT_FALSE(utcTime(-1, tm));
    // One second past the limit is refused while the limit itself converts, so the constant is the
    // last valid second.
    EXPECT_FALSE(utcTime(kLatestConvertibleTime + 1, tm));
    ASSERT_TRUE(utcTime(kLatestConvertibleTime, tm));
    EXPECT_EQ(tm.tm_year + 1900, 3000);
    EXPECT_EQ(tm.tm_mon, 11);
    EXPECT_EQ(tm.tm_mday, 31);
    ASSERT_TRUE(utcTime(0, tm));
    EXPECT_EQ(tm.tm_year, 70);
}

TEST(Clock, UtcOffsetFollowsTz) {
    const char* old = std::getenv("TZ");
    // Copied because a later setenv may invalidate the pointer getenv returned.
    std::string saved = old ? old : "";
    struct Case {
        const char* tz;
        long offset;
    };
    // POSIX zone strings count hours west of Greenwich as positive, so the sign flips: XST-1 gives
    // 3600, EST5 gives -5 * 3600 = -18000.
    for (Case c : {Case{"UTC0", 0}, Case{"XST-1", 3600}, Case{"EST5", -18000}}) {
        setenv("TZ", c.tz, 1);
        initTimeZone();
        EXPECT_EQ(utcOffsetNow(), c.offset) << c.tz;
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    initTimeZone();
}

TEST(Clock, MonotonicAndWallClock) {
    int64_t a = monotonicMs();
    sleepMs(10);
    EXPECT_GE(monotonicMs() - a, 10);
    WallTime w = wallTimeNow();
    EXPECT_LT(w.milliseconds, 1000u);
    // time() reads the coarse clock, which may still show the previous second.
    EXPECT_LE(w.seconds, timeNow() + 1);
    yieldProcessor();
}

TEST(DiskSpace, FreeBytesAndClamp) {
    TempDir tmp;
    EXPECT_GT(diskFree(tmp.path()), 0u);
    EXPECT_EQ(diskFree(tmp.file("missing")), 0u);
    EXPECT_EQ(diskFree32(tmp.file("missing")), 0u);
    uint64_t full = diskFree(tmp.path());
    EXPECT_EQ(diskFree32(tmp.path()), full > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(full));
}

TEST(Signals, StopSignalsOnlyRaiseTheFlag) {
    installStopSignalHandlers();
    ignoreBrokenPipe();
    clearStopRequest();
    EXPECT_FALSE(stopRequested());
    raise(SIGTERM);
    EXPECT_TRUE(stopRequested());
    EXPECT_EQ(stopSignal(), SIGTERM);
    raise(SIGPIPE);  // would end the process if not ignored
    clearStopRequest();
    raise(SIGHUP);
    EXPECT_EQ(stopSignal(), SIGHUP);
    clearStopRequest();
}
