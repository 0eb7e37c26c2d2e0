#pragma once
// A real system directory for running "TolvoW64 Toss": configuration, areas, nodes, packets dropped into the
// inbound or local-packets directory, and readers for what the toss left in the Hudson and JAM bases, the
// netmail directory and the outbound directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/text/field_text.h"
#include "common/text/wildcard.h"
#include "config/config_options.h"
#include "platform/directory.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "support/toss_samples.h"

inline constexpr uint16_t kTestBadBoard = 1;
inline constexpr uint16_t kTestDupBoard = 2;

inline bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class TossSystem {
public:
    TossSystem() {
        ConfigRecord& c = system.config;
        c.badBoard = kTestBadBoard;
        c.dupBoard = kTestDupBoard;
        c.mailOptions |= kMailDupeDetection;
        c.maxExports = 64;
        c.maxMsgSizeKb = 64;
        c.akaList[0].fakenet = 20999;
        c.mailer = 3;  // flow files, no file-attach netmail
        configureLog({});
    }

    TempDir dir;
    TestSystem system{dir.path()};
    std::vector<AreaSetup> areas;
    std::vector<NodeRecord> nodes;

    ConfigRecord& config() { return system.config; }
    std::string path(const std::string& relative) const { return system.path(relative); }

    NodeRecord& addNode(FtnAddress address, const char* password = "", uint16_t writeLevel = 0) {
        return nodes.emplace_back(sampleNode(address, password, writeLevel));
    }
    AreaSetup& addArea(AreaSetup area) { return areas.emplace_back(std::move(area)); }

    // tolvo.cfg, tolvo.ar (in the given order) and tolvo.nod.
    void write() {
        system.writeConfig();
        ASSERT_TRUE(writeAreaFile(system, areas));
        ASSERT_TRUE(writeNodeFile(system, nodes));
    }

    // A packet file in relativeDir ("inbound/", "localpkt/") with the messages given.
    void dropPacket(const std::string& relativeDir, const std::string& name, const PacketHeader& header,
                    const std::vector<PackedMessageSample>& messages) const {
        dir.write(relativeDir + name, packetFile(header, messages));
    }

    ProgramResult toss(std::vector<std::string> switches = {}) const {
        std::vector<std::string> args{"Toss"};
        args.insert(args.end(), switches.begin(), switches.end());
        return runProgram(system, "TolvoW64", args);
    }

    std::vector<std::string> filesIn(const std::string& relativeDir) const { return listDirectory(path(relativeDir)); }
    bool exists(const std::string& relative) const { return ::access(path(relative).c_str(), F_OK) == 0; }

    std::vector<StoredMessage> hudson(unsigned board = 0) const { return hudsonMessages(path("msgbase/"), board); }
    std::vector<StoredMessage> jam(const std::string& basePath) const { return jamMessages(basePath); }
    std::vector<StoredMessage> msgFiles(const std::string& relativeDir) const {
        return msgFileMessages(path(relativeDir));
    }
    std::vector<StoredMessage> packetMessages(const std::string& relativeDir) const {
        return ::packetMessages(path(relativeDir));
    }
};

inline const FtnAddress kUs{2, 5020, 999, 0};
inline const FtnAddress kLinkA{2, 5020, 1, 0};
inline const FtnAddress kLinkB{2, 5020, 2, 0};
inline const FtnAddress kLinkC{2, 5020, 3, 0};

// Three links: A (with a packet password) feeds a Hudson, a JAM and a pass-through area, B and C take them.
class TossRunTest : public ::testing::Test {
protected:
    TossSystem s;

    void SetUp() override {
        s.addNode(kLinkA, "SECRET");
        s.addNode(kLinkB);
        s.addNode(kLinkC);
        s.addArea({.tag = "HUDSON.ECHO", .board = 10, .exports = {exportTo(kLinkA), exportTo(kLinkB)}});
        s.addArea({.tag = "JAM.ECHO", .jam = s.path("msgbase/jamecho"), .exports = {exportTo(kLinkA)}});
        s.addArea({.tag = "PASS.ECHO", .exports = {exportTo(kLinkA), exportTo(kLinkC)}});
    }

    PacketHeader fromA() const { return type2PlusHeader(kLinkA, kUs, "SECRET"); }
};
