// The managers at their limits: 8000 areas and more nodes than the tosser's 1024. Nothing is cut,
// the full lists refuse new entries, and the time a key takes is printed (not asserted: speed is
// for bench/).
#include <chrono>
#include <cstdio>
#include <optional>

#include "managers_fixture.h"
#include "scripted_keys.h"
#include "setup/area_manager/area_list.h"
#include "setup/area_manager/area_manager.h"
#include "setup/node_manager/node_list.h"
#include "setup/node_manager/node_manager.h"
#include "setup/settings/setup_files.h"

namespace {

using Clock = std::chrono::steady_clock;

// Scripted keys that note when each one was asked for: the gap between two asks is the time a key took.
class TimedKeys : public ScriptedKeys {
public:
    using ScriptedKeys::ScriptedKeys;
    uint16_t waitKey() override {
        const auto at = Clock::now();
        if (last_) slowest_ = std::max(slowest_, std::chrono::duration<double, std::milli>(at - *last_).count());
        last_ = at;
        return ScriptedKeys::waitKey();
    }
    double slowestMs() const { return slowest_; }

private:
    std::optional<Clock::time_point> last_;
    double slowest_ = 0;
};

class LargeLists : public ManagersScreenTest {
protected:
    // Runs the keys and prints what a key took on average.
    template <typename Run>
    void timedKeys(const char* what, std::vector<uint16_t> keys, Run run) {
        const size_t count = keys.size();
        TimedKeys source(screen, std::move(keys));
        const auto start = Clock::now();
        run();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        EXPECT_EQ(source.left(), 0u);
        std::printf("%s: %zu keys in %.1f ms, %.2f ms a key (loading and saving included), the slowest %.1f ms\n", what,
                    count, ms, ms / static_cast<double>(count), source.slowestMs());
    }
};

TEST_F(LargeLists, EightThousandAreasAreKeptAndTheFullListTakesNoMore) {
    std::vector<AreaSpec> areas;
    char tag[32];
    for (unsigned n = 0; n < 8000u; ++n) {
        std::snprintf(tag, sizeof tag, "AREA.%05u", (n * 7919u) % 8000u);  // not in order
        areas.push_back({tag, 0, "", {addr(2, 5020, 1 + n % 50)}, 1u << (n % 26)});
    }
    writeAreas(areas);
    std::vector<uint16_t> keys(200, key::right);
    for (uint16_t k : {key::end, key::home, key::ins, key::f6}) keys.push_back(k);  // Ins and F6: refused
    for (uint16_t k : typed("AREA.0777")) keys.push_back(k);
    // The comment of AREA.07770 edited: the whole list is written before the next key.
    for (uint16_t k : {key::enter, uint16_t('c'), key::enter, uint16_t('x'), key::enter, key::esc}) keys.push_back(k);
    for (uint16_t k : {key::f5, key::end, key::enter, key::f4, uint16_t('C'), key::left, key::right, key::esc})
        keys.push_back(k);
    timedKeys("Area Manager, 8000 areas", keys, [&] {
        runAreaManager(ui, AreaManagerSetup{system.config, defaults.bytes, systemDir(), maxExports()});
    });
    const auto stored = readAreas();
    ASSERT_EQ(stored.size(), kMaxAreas);
    EXPECT_EQ(stored.front().tag, "AREA.00000");
    EXPECT_EQ(stored.back().tag, "AREA.07999");
    EXPECT_EQ(stored[7770].tag, "AREA.07770");
    EXPECT_EQ(stored[7770].comment, "x");
}

TEST_F(LargeLists, MoreNodesThanTheTosserUsesAreKeptThroughAnEdit) {
    std::vector<FtnAddress> nodes;
    for (uint16_t n = 1; n <= 1100; ++n) nodes.push_back(addr(2, static_cast<uint16_t>(100 + n % 7), n));
    writeNodes(nodes);
    std::vector<uint16_t> keys{key::enter};  // the message that the file holds more than 1024
    for (int n = 0; n < 200; ++n) keys.push_back(key::right);
    for (uint16_t k : {key::end, key::home, key::ins, key::f6, key::f5, key::end, key::enter}) keys.push_back(k);
    // Edit the last node's write level (hot key W), then F10 saves.
    for (uint16_t k : {key::enter, uint16_t('W'), key::enter, uint16_t('9'), key::enter, key::esc, key::f10})
        keys.push_back(k);
    timedKeys("Node Manager, 1100 nodes", keys, [&] {
        EXPECT_TRUE(runNodeManager(ui, NodeManagerSetup{system.config, systemDir(), maxExports()}));
    });
    const auto stored = readNodes();
    ASSERT_EQ(stored.size(), 1100u);
    EXPECT_EQ(stored.back().writeLevel, 9);
}

}  // namespace
