// Netmail decisions of the toss: request names, SysOp names, point routing, transit marking and the refusal of
// file attaches that name files outside the inbound directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/message/message_record.h"
#include "common/text/field_text.h"
#include "config/config_record.h"
#include "config/records/node_record.h"
#include "msgbase/msg/point_routing.h"
#include "support/temp_dir.h"
#include "tosser/toss/netmail_rules.h"
#include "tosser/toss/remote_attach.h"

namespace {

TEST(NetmailNames, RequestAndSysopNames) {
    // A leading blank and one extra character, as in "AreaFix2", still match; a second extra
    // character or a further word, as in the refused names below, does not.
    for (const char* name : {"AreaFix", "areamgr", "AREALINK", "EchoMgr", "tolvo", " areafix", "AreaFix2"})
        EXPECT_TRUE(isAreaMgrName(name));
    for (const char* name : {"AreaFix2X", "", "Tolvo Team"}) EXPECT_FALSE(isAreaMgrName(name));
    EXPECT_TRUE(isPingName("  ping"));
    EXPECT_FALSE(isPingName("ping "));
    ConfigRecord cfg{};
    // The zeroed record holds no SysOp name, yet "sysop" is accepted without one.
    EXPECT_TRUE(isSysopName(cfg, "sysop"));
    EXPECT_FALSE(isSysopName(cfg, ""));  // no SysOp name configured: an empty name is nobody
    setFieldText(cfg.sysopName, "Ann Sysop");
    EXPECT_TRUE(isSysopName(cfg, "ANN SYSOP"));
    // %note counts in either letter case, but only at the start of a line.
    EXPECT_TRUE(hasNoteLine("\x01MSGID: x\rpassword\r%note keep me\r"));
    EXPECT_FALSE(hasNoteLine("text with %NOTE inside\r"));
}

// One own address, 2:5020/999 with fakenet 20999; the other entries stay zero, so the functions
// under test can be given the full array.
struct Akas {
    AkaEntry list[kAkaCount]{};
    Akas() {
        list[0].address = {2, 5020, 999, 0};
        list[0].fakenet = 20999;
    }
};

// The capability is Type 2+ until the caller overwrites it, as the stone-age test does.
NodeRecord pointNode(FtnAddress address, const char* sysop, uint16_t options) {
    NodeRecord node{};
    node.node = address;
    node.sysopName.set(sysop);
    node.options = options;
    node.capability = kNodeType2Plus;
    return node;
}

TEST(PointRouting, FirstMatchingRoutePointOfOurs) {
    Akas akas;
    const std::vector<NodeRecord> nodes = {
        pointNode({2, 5020, 999, 1}, "Carl Point", 0),              // no "Route point"
        pointNode({2, 5020, 1, 2}, "Carl Point", kNodeRoutePoint),  // a point of somebody else
        pointNode({2, 5020, 999, 7}, "Carl Point", kNodeRoutePoint),
        pointNode({2, 5020, 999, 8}, "Carl Point", kNodeRoutePoint),
    };
    std::vector<const NodeRecord*> routes;
    // routes holds pointers into nodes, so the loop has to bind by reference; the address of a
    // copy would dangle after each pass.
    for (const NodeRecord& node : nodes) routes.push_back(&node);

    MessageRecord m(45);
    m.destination = {2, 5020, 999, 0};
    m.toName.set("carl point");
    m.text = "Hello\r";
    // Points 7 and 8 both fit by name and option, and the order of the list decides for 7. The
    // point goes into the destination and into a TOPT line in front of the text.
    ASSERT_TRUE(routeToOwnPoint(m, routes, akas.list));
    EXPECT_EQ(m.destination, (FtnAddress{2, 5020, 999, 7}));
    EXPECT_EQ(m.text, "\x01TOPT 7\rHello\r");

    // The first call moved the destination to point 7, so it is put back before the name that fits
    // no node is tried.
    m.destination = {2, 5020, 999, 0};
    m.toName.set("Someone Else");
    EXPECT_FALSE(routeToOwnPoint(m, routes, akas.list));
    EXPECT_EQ(m.destination.point, 0);
}

TEST(TransitMarking, LocalSecureOnlyFromOwnAddressInSecurePacket) {
    Akas akas;
    MessageRecord m(45);
    m.origin = {2, 5020, 999, 0};
    m.destination = {2, 5020, 1, 0};
    m.attribute = kAttrPrivate;
    // An own origin and a trusted packet together give localSecure; the two checks below drop one
    // condition each. The attribute is cleared before them because the previous call left its bits
    // in it.
    EXPECT_EQ(markInTransit(m, PacketTrust::trusted, akas.list, nullptr), TransitKind::localSecure);
    EXPECT_EQ(m.attribute, kAttrPrivate | kAttrLocal | kAttrKillSent);

    m.attribute = 0;
    EXPECT_EQ(markInTransit(m, PacketTrust::checked, akas.list, nullptr), TransitKind::inTransit);
    EXPECT_EQ(m.attribute, kAttrInTransit | kAttrKillSent);

    m.origin = {2, 5020, 5, 0};
    m.attribute = 0;
    EXPECT_EQ(markInTransit(m, PacketTrust::trusted, akas.list, nullptr), TransitKind::inTransit);
}

TEST(TransitMarking, PointOfOursForStoneAgeNodeGetsFakenet) {
    Akas akas;
    MessageRecord m(45);
    m.origin = {2, 5020, 5, 0};
    m.destination = {2, 5020, 999, 3};
    m.text = "\x01TOPT 3\rHi\r";
    NodeRecord stoneAge = pointNode({2, 5020, 999, 3}, "P", 0);
    stoneAge.capability = kNodeStoneAge;
    markInTransit(m, PacketTrust::checked, akas.list, &stoneAge);
    // 2:5020/999.3 becomes 2:20999/3: the fakenet replaces the net, the point number becomes the
    // node and the point is 0. The TOPT line goes too, as it would name the point a second time.
    EXPECT_EQ(m.destination, (FtnAddress{2, 20999, 3, 0}));
    EXPECT_EQ(m.text.find("TOPT"), std::string::npos);

    m.destination = {2, 5020, 999, 3};
    m.text = "\x01TOPT 3\rHi\r";
    NodeRecord type2Plus = pointNode({2, 5020, 999, 3}, "P", 0);
    markInTransit(m, PacketTrust::checked, akas.list, &type2Plus);
    EXPECT_EQ(m.destination, (FtnAddress{2, 5020, 999, 3}));
}

TEST(TransitMarking, LockedAttachNeedsWildcardAndTransit) {
    MessageRecord m(45);
    m.attribute = kAttrFileAttached | kAttrInTransit;
    m.subject.set("*.ZIP");
    EXPECT_TRUE(isLockedTransitAttach(m));
    m.subject.set("FILE.ZIP");
    EXPECT_FALSE(isLockedTransitAttach(m));
    // The wildcard is back, so only the missing in-transit bit can make the result false.
    m.subject.set("FILE?.ZIP");
    m.attribute = kAttrFileAttached;
    EXPECT_FALSE(isLockedTransitAttach(m));
}

class RemoteAttach : public ::testing::Test {
protected:
    TempDir inbound;
    MessageRecord m{45};
    void SetUp() override {
        inbound.write("FILE.ZIP", "zip");
        inbound.write("NOTES.TXT", "txt");
        // This file, SUBDIR and LINK are present in the directory, so their refusal comes from
        // what they are and not from a missing name.
        inbound.write(".hidden", "x");
        ::mkdir(inbound.file("SUBDIR").c_str(), 0700);
        ::symlink("/etc/passwd", inbound.file("LINK").c_str());
    }
};

// One bad name refuses the whole list, extra blanks between names do not matter, and "*.ZIP" is
// not expanded although FILE.ZIP fits it.
TEST_F(RemoteAttach, OnlyBareNamesOfInboundFiles) {
    struct Case {
        const char* subject;
        bool accepted;
    } cases[] = {
        {"FILE.ZIP", true},
        {"FILE.ZIP NOTES.TXT", true},
        {"FILE.ZIP  NOTES.TXT ", true},
        {"/etc/passwd", false},
        {"..\\tolvo.nod", false},
        {"C:TOLVO.NOD", false},
        {"FILE.ZIP ../tolvo.nod", false},
        {".hidden", false},
        {"..", false},
        {"MISSING.ZIP", false},
        {"SUBDIR", false},
        {"LINK", false},  // a symlink leads out of the directory
        {"*.ZIP", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(attachNamesInbound(c.subject, inbound.path()), c.accepted) << c.subject;
}

TEST_F(RemoteAttach, RefusedAttachKeepsMessageWithoutFileAttachedOrSendActions) {
    m.attribute = kAttrFileAttached | kAttrPrivate;
    m.subject.set("/srv/ftn/tolvo.nod");
    // The literal breaks after \x01 because F is a hex digit: written in one piece it would begin
    // with the byte 0x1F.
    m.text =
        "\x01"
        "FLAGS KFS DIR\r\x01"
        "FLAGS TFS\rSend me\r";
    // True means refused. The file-attached bit is cleared while the private bit and the subject
    // stay; KFS and TFS leave their lines, DIR and the bare FLAGS remain.
    EXPECT_TRUE(checkRemoteAttach(m, inbound.path()));
    EXPECT_EQ(m.attribute, kAttrPrivate);
    EXPECT_EQ(m.subject.view(), "/srv/ftn/tolvo.nod");
    EXPECT_EQ(m.text,
              "\x01"
              "FLAGS DIR\r\x01"
              "FLAGS\rSend me\r");

    m.attribute = kAttrFileAttached;
    m.subject.set("FILE.ZIP");
    m.text =
        "\x01"
        "FLAGS KFS\rok\r";
    // An accepted attach keeps its bit, but KFS is removed all the same.
    EXPECT_FALSE(checkRemoteAttach(m, inbound.path()));
    EXPECT_EQ(m.attribute, kAttrFileAttached);
    EXPECT_EQ(m.text,
              "\x01"
              "FLAGS\rok\r");
}

}  // namespace
