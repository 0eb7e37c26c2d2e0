#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/process.h"
#include "support/temp_dir.h"
#include "transport/bundles/waiting_packet_names.h"

namespace {

// Where a packet name can wait: beside the packets, in the zone and point directories, and inside bundles of any
// format (a zip read by its directory, others by the names in their bytes, also across the reading's pieces).
TEST(WaitingPacketNames, NamesOfFilesAndOfBundleMembersAreTaken) {
    TempDir dir;
    const std::string outbound = dir.file("outbound/");
    for (const char* sub : {"outbound", "outbound.003", "outbound/01180005.pnt", "other", "member"})
        ASSERT_EQ(::mkdir(dir.file(sub).c_str(), 0755), 0);
    dir.write("outbound/0000000a.qqq", "backed off");
    dir.write("outbound/12345678.mo0", std::string("arc header 0000000B.PKT compressed"));
    dir.write("outbound.003/0000000d.pkt", "loose");
    dir.write("outbound/01180005.pnt/0000000e.pkt.hov", "note");
    std::string big(64 * 1024 - 5, 'x');
    big += "00000010.pkt";
    dir.write("outbound/87654321.tu3", big);
    dir.write("other/00000011.pkt", "");             // not an outbound directory
    dir.write("outbound/notes.we0", "00000012.pk");  // a name cut short
    dir.write("member/0000000c.pkt", "packet");
    ASSERT_TRUE(
        runProgram({"zip", "-j", "-q", dir.file("outbound/abcdef01.fr0"), dir.file("member/0000000c.pkt")}).succeeded())
        << "zip is missing";

    WaitingPacketNames names;
    for (uint32_t serial : {0xau, 0xbu, 0xcu, 0xdu, 0xeu, 0x10u, 0x12345678u})
        EXPECT_TRUE(names.holds(outbound, serial)) << std::hex << serial;
    for (uint32_t serial : {0xfu, 0x11u, 0x12u}) EXPECT_FALSE(names.holds(outbound, serial)) << std::hex << serial;
}

}  // namespace
