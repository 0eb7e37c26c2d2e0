// The counters the programs keep while they run: loading an earlier text (a dump kept under version
// control) never sets the MSGID serial back, and the creation stamp stays as stored.
#include <cstring>
#include <fstream>
#include <regex>

#include "config/config_record.h"
#include "text_config_fixture.h"

namespace {

uint32_t storedU32(const std::string& cfg, std::size_t offset) {
    uint32_t value = 0;
    if (cfg.size() >= offset + sizeof value) std::memcpy(&value, cfg.data() + offset, sizeof value);
    return value;
}

class RunCounters : public TextConfigTest {
protected:
    void SetUp() override { writeEverySetting(system); }

    // The serial in tolvo.cfg as the tosser writes it back at the end of a run.
    void writeBackSerial(uint32_t serial) {
        std::fstream cfg(system.path("tolvo.cfg"), std::ios::in | std::ios::out | std::ios::binary);
        cfg.seekp(offsetof(ConfigRecord, lastMsgIdSerial));
        cfg.write(reinterpret_cast<const char*>(&serial), sizeof serial);
    }
    uint32_t serial() const {
        return storedU32(readFile(system.path("tolvo.cfg")), offsetof(ConfigRecord, lastMsgIdSerial));
    }
    uint32_t creationStamp() const {
        return storedU32(readFile(system.path("tolvo.cfg")), offsetof(ConfigRecord, creationStamp));
    }
    // The text with its counters replaced.
    static std::string withCounters(std::string text, uint32_t serial, uint32_t stamp) {
        text = std::regex_replace(text, std::regex("last_msgid_serial = \\d+"),
                                  "last_msgid_serial = " + std::to_string(serial));
        return std::regex_replace(text, std::regex("creation_stamp = \\d+"),
                                  "creation_stamp = " + std::to_string(stamp));
    }
};

TEST_F(RunCounters, AnEarlierTextNeverSetsTheSerialBack) {
    const std::string yesterday = dump();
    const uint32_t stamp = creationStamp();
    struct Case {
        const char* name;
        uint32_t stored, text, expected;
    };
    const Case cases[] = {
        {"runs since the dump", 0x12345678u + 5000, 0x12345678u, 0x12345678u + 5000},
        {"a text ahead raises it", 0x12345678u, 0x12345678u + 7, 0x12345678u + 7},
        {"ahead across the wrap", 0xFFFFFFF0u, 5, 5},
        {"behind across the wrap", 5, 0xFFFFFFF0u, 5},
        {"nothing handed out yet", 0, 0x12345678u, 0x12345678u},
    };
    for (const Case& c : cases) {
        writeBackSerial(c.stored);
        dir.write("earlier.toml", withCounters(yesterday, c.text, stamp + 1));
        const ProgramResult r = tolconf(system, {"--load", dir.file("earlier.toml")});
        ASSERT_EQ(r.exitCode, 0) << c.name << "\n" << r.output;
        EXPECT_EQ(serial(), c.expected) << c.name;
        EXPECT_EQ(creationStamp(), stamp) << c.name << ": the stamp of the stored file stays";
    }
}

}  // namespace
