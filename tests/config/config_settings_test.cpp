// Reading settings whose stored form differs from what they mean.
#include <string>

#include <gtest/gtest.h>

#include "common/text/field_text.h"
#include "config/config_options.h"
#include "config/directory_setting.h"
#include "config/records/netmail_board.h"

// A set bit switches a feature off, so an all-zero record has everything on. The getters and
// setPingSetting speak in terms of the feature, and only pingOptions shows the stored sense.
TEST(PingSettings, StoredBitsAreInverted) {
    ConfigRecord cfg{};
    EXPECT_TRUE(pingEnabled(cfg));
    EXPECT_TRUE(traceEnabled(cfg));
    EXPECT_TRUE(keepPingRequests(cfg));
    EXPECT_TRUE(keepPingResponses(cfg));
    EXPECT_TRUE(keepTraceResponses(cfg));

    cfg.pingOptions = 0x0001 | 0x0010;
    EXPECT_FALSE(pingEnabled(cfg));
    EXPECT_TRUE(traceEnabled(cfg));
    EXPECT_FALSE(keepPingResponses(cfg));
    EXPECT_TRUE(keepTraceResponses(cfg));

    // True clears the bit and false sets it: 0x0011 becomes 0x0010, then 0x0030.
    setPingSetting(cfg, kPingBitNoPing, true);
    setPingSetting(cfg, kPingBitNoKeepTraceResponses, false);
    EXPECT_EQ(cfg.pingOptions, 0x0010 | 0x0020);
    EXPECT_TRUE(pingEnabled(cfg));
    EXPECT_FALSE(keepTraceResponses(cfg));
}

// An empty setting has to stay empty. Adding the closing slash to it would turn "not set" into the
// root directory.
TEST(DirectorySetting, ReadsBothSeparatorsAndStoresOnlySlash) {
    struct Case {
        const char* stored;
        const char* dir;
    };
    const Case cases[] = {
        {"", ""},
        {"/", "/"},
        {"/srv/ftn/in", "/srv/ftn/in/"},
        {"/srv/ftn/in/", "/srv/ftn/in/"},
        {"\\srv\\ftn\\in\\", "/srv/ftn/in/"},
        {"/srv/ftn\\in", "/srv/ftn/in/"},
        {"C:\\FD\\IN", "C:/FD/IN/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(directorySetting(c.stored), c.dir) << c.stored;
        // The same width as the path fields of the record.
        char field[48] = {};
        ASSERT_TRUE(setDirectorySetting(field, c.stored)) << c.stored;
        EXPECT_EQ(fieldText(field), c.dir);
    }
}

TEST(DirectorySetting, RefusesPathsThatDoNotFitWithTheirTerminator) {
    char field[48] = {};
    ASSERT_TRUE(setDirectorySetting(field, "/keep/"));
    const std::string fits(46, 'a');  // plus '/' = 47
    // One slash and 45 letters make 46 characters; the added slash makes 47 and the terminator
    // fills byte 48.
    EXPECT_TRUE(setDirectorySetting(field, "/" + fits.substr(1)));
    EXPECT_EQ(fieldText(field).size(), 47u);
    EXPECT_FALSE(setDirectorySetting(field, "/" + fits));  // 47 + '/' = 48
    // The refused path must not have replaced the one stored before it.
    EXPECT_EQ(fieldText(field), "/" + fits.substr(1) + "/");
}

TEST(NetmailBoard, LookupByOwnAddressIgnoresFakenetAndPrefersTheHighestEntry) {
    ConfigRecord cfg{};
    cfg.akaList[0] = {{2, 280, 1, 0}, 0};
    cfg.akaList[3] = {{2, 280, 1, 0}, 9999};
    cfg.akaList[5] = {{2, 280, 1, 7}, 0};
    cfg.netmailBoard[0] = 10;
    cfg.netmailBoard[3] = 13;
    cfg.netmailBoard[5] = 0;
    // The unused entries get a board other than 0, so that entry 5 is the only one with 0 when
    // isNetmailBoard is asked about it below.
    for (int a = 0; a < kAkaCount; ++a)
        if (a != 0 && a != 3 && a != 5) cfg.netmailBoard[a] = 20;

    // Entries 0 and 3 hold the same address. The higher one wins, although its fakenet differs.
    EXPECT_EQ(netmailBoardOf(cfg, {2, 280, 1, 0}), 13);
    EXPECT_EQ(netmailBoardOf(cfg, {2, 280, 1, 7}), -1) << "own address without a board";
    EXPECT_EQ(netmailBoardOf(cfg, {2, 280, 2, 0}), -1);

    EXPECT_TRUE(isNetmailBoard(cfg, 13));
    EXPECT_TRUE(isNetmailBoard(cfg, 0)) << "entry 5 has none";
    EXPECT_FALSE(isNetmailBoard(cfg, 11));
    // With the last 0 gone, board 0 is no longer found: isNetmailBoard compares the stored numbers
    // and gives 0 no special meaning.
    cfg.netmailBoard[5] = 20;
    EXPECT_FALSE(isNetmailBoard(cfg, 0));
}
