/*
 * Tests how writeBackConfig patches the configuration file at the end of a run. It is given a
 * RunContext with the current configuration and the uplinks as they were at load, and it may store
 * only the serial and the uplink file names that differ. The tests compare the whole file
 * afterwards, and check that a failed write is only reported.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "common/text/field_text.h"
#include "config/config_bytes.h"
#include "config/run_context.h"
#include "config/startup.h"
#include "support/temp_dir.h"
#include "support/test_system.h"

namespace {

// Opening with in and out keeps the existing contents, where out alone would empty the file. The
// file must already exist.
void writeAt(const std::string& path, size_t offset, const void* data, size_t size) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

TEST(WriteBackConfig, OnlySerialAndChangedUplinkNamesChange) {
    TempDir dir;
    TestSystem system(dir.path());
    system.config.uplinks[0].uplink = FtnAddress{2, 5020, 1, 0};
    system.config.uplinks[1].uplink = FtnAddress{2, 5020, 2, 0};
    system.writeConfig();

    RunContext run;
    run.configPath = system.path("tolvo.cfg");
    run.config = system.config;
    // This copy is the state to compare with, so it has to be taken before the file name is
    // changed below.
    std::memcpy(run.uplinksAtLoad.data(), run.config.uplinks, sizeof run.config.uplinks);
    run.config.lastMsgIdSerial = 0xA1B2C3D4;
    ASSERT_TRUE(setFieldText(run.config.uplinks[0].areasFileName, "new.bcl"));
    run.config.maxPktSizeKb = 999;  // the tosser never writes other fields back

    // The setup program saves another uplink's password while the run is going on.
    UplinkEntry edited = system.config.uplinks[1];
    ASSERT_TRUE(setFieldText(edited.areaFixPwd, "SECRET"));
    // The uplink entries start at 7168 and take 64 bytes each, so this is entry 1 at 7232.
    writeAt(run.configPath, 7168 + 64, &edited, sizeof edited);
    // Taken after the outside edit and before the write-back, so the new password must survive.
    std::string expected = readFile(run.configPath);

    writeBackConfig(run);

    const std::string after = readFile(run.configPath);
    ASSERT_EQ(after.size(), expected.size());
    const uint32_t serial = 0xA1B2C3D4;
    std::memcpy(expected.data() + 36, &serial, 4);
    std::memcpy(expected.data() + 7168 + 34, "new.bcl", 7);
    EXPECT_TRUE(after == expected);
    EXPECT_EQ(run.message, nullptr);
}

TEST(WriteBackConfig, FailureIsLoggedNotFatal) {
    TempDir dir;
    RunContext run;
    // The directory does not exist, so the file cannot be opened.
    run.configPath = dir.file("missing/tolvo.cfg");
    testing::internal::CaptureStdout();
    writeBackConfig(run);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Can't write: " + run.configPath + " ["), std::string::npos) << output;
}
