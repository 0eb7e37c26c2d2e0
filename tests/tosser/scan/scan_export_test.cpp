/*
 * Checks what exportScannedMessage makes of one local message: the AREA line in front, the tear,
 * TID and origin lines, SEEN-BY, and the counters of area and link. Each case builds a new
 * ScanFixture with one area and one link, changes its settings or area, and calls exportText. The
 * rewritten message stays in the fixture for the checks.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/message/message_record.h"
#include "common/message/tear_line.h"
#include "common/run/version_text.h"
#include "config/config_options.h"
#include "config/records/area_record.h"
#include "config/run_context.h"
#include "support/message_builder.h"
#include "support/temp_dir.h"
#include "tosser/areas/area_table.h"
#include "tosser/areas/seenby_rebuild.h"
#include "tosser/routing_fixture.h"
#include "tosser/run/command_run.h"
#include "tosser/scan/scan_export.h"
#include "transport/packets/packet_writer.h"

namespace {

struct ScanFixture : RoutingFixture {
    ScanFixture() : out(run.config, table.links, serial) {
        std::filesystem::create_directory(dir.file("out"));
        out.outboundDir = dir.file("out") + "/";
        out.inboundDir = out.outboundDir;
        run.systemDir = dir.path() + "/";
        // The node has to exist before the link below is given a pointer to it.
        addNode({2, 280, 5, 0});
        LinkEntry link;
        initLink(link, 0, {2, 280, 5, 0}, config.akaList, &nodes[0], fallback);
        EXPECT_GE(table.links.add(std::move(link)), 0);
        AreaEntry area;
        area.areaTag = "LOCAL.TEST";
        area.options = kAreaActive;
        area.originText = table.storeOriginText("Our board");
        // Bit 0 stands for the first link in table.links, the one just added.
        area.exportBits.set(0, kLinkNormal);
        table.addArea(std::move(area));
    }

    int exportText(const std::string& text) {
        // out was built on run.config, while tests change the fixture's own config after
        // construction. Copying it at the last moment lets those changes take effect.
        run.config = config;
        fillMessage(message, {.from = "Sysop", .to = "All", .text = text});
        ScanExport scan{command, table, out, work, serial};
        return exportScannedMessage(scan, message, 0, &table.areas[0]);
    }

    // command and out are built from run, table and serial, so they have to stay below them.
    TempDir dir;
    RunContext run;
    CommandRun command{run};
    AreaTable table;
    MsgIdSerialState serial;
    PacketOutput out;
    SeenByWork work;
    MessageRecord message{45};
};

}  // namespace

// tearLineText() brings its own CR. "Hello" has none, so one is added before the tear line. In the
// ReTear case the empty line behind the old tear line is kept, and "---- cut" counts as text
// because of its fourth dash.
TEST(ExportScannedMessage, TearOriginTidAndAreaLine) {
    const std::string tear = tearLineText();
    const std::string origin = " * Origin: Their board (2:5020/999)\r";
    struct Case {
        const char* name;
        uint16_t mbOptions;
        std::string text;
        std::string expected;  // behind the AREA line
    } cases[] = {
        {"no origin line: tear and origin appended", 0, "Hello",
         "Hello\r" + tear + " * Origin: Our board (2:5020/999)\r"},
        {"an origin line is kept as it is", 0, "Hi\r--- Other 1.0\r" + origin, "Hi\r--- Other 1.0\r" + origin},
        {"ReTear replaces another program's tear line", kMbReTear, "Hi\r--- Other 1.0\r\r" + origin,
         "Hi\r" + tear + "\r" + origin},
        {"ReTear leaves four dashes and inserts its own", kMbReTear, "Hi\r---- cut\r" + origin,
         "Hi\r---- cut\r" + tear + origin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanFixture f;
        f.config.mbOptions = c.mbOptions;
        ASSERT_EQ(f.exportText(c.text), 0);
        EXPECT_EQ(f.message.text, "AREA:LOCAL.TEST\r" + c.expected);
        EXPECT_EQ(f.message.seenBy, "SEEN-BY: 280/5 5020/999\r");
        EXPECT_EQ(f.table.areas[0].tossedCommitted, 1);
        EXPECT_EQ(f.table.links[0].msgsSent, 1);
        // A committed length above zero shows that the message reached the link's packet, not just
        // its counter.
        EXPECT_NE(f.table.links[0].packet.committedLength, 0u);
    }
}

TEST(ExportScannedMessage, TidReplacesAnOldOneAtTheFront) {
    ScanFixture f;
    f.config.tearType = kTearDefaultTid;
    ASSERT_EQ(f.exportText("\x01TID: Other 1\rHello\r"), 0);
    EXPECT_EQ(f.message.text.rfind("AREA:LOCAL.TEST\r\x01TID: " + programId() + "\rHello\r", 0), 0u) << f.message.text;
    EXPECT_EQ(f.message.text.find("Other 1"), std::string::npos);
}

TEST(ExportScannedMessage, LocalAndInactiveAreasAreNotExported) {
    // The first value lacks the active flag, the second is active but local. Both return 0 like a
    // successful export, so the untouched text and the link's counter show that nothing was sent.
    for (uint16_t options : {uint16_t{0}, uint16_t(kAreaActive | kAreaLocal)}) {
        ScanFixture f;
        f.table.areas[0].options = options;
        ASSERT_EQ(f.exportText("Hello\r"), 0);
        EXPECT_EQ(f.message.text, "Hello\r");
        EXPECT_EQ(f.table.links[0].msgsSent, 0);
    }
}
