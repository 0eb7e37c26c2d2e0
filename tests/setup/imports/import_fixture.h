/*
 * Builds foreign binary files byte by byte, runs one import item with scripted keys and reads back
 * what it stored. A test writes its source into the temporary directory, calls run with the menu
 * label and the keys, searches the returned screen text for messages, and then checks the records
 * through storedAreas or storedNodes. Those two copy from fixed file offsets instead of using the
 * program's own readers, so a layout error cannot cancel itself out. All runs of one test share
 * the directory and the configuration in memory, so each import meets the files left by the one
 * before.
 */
#pragma once
// An import run through its menu item on a real system directory with scripted keys, and an independent read
// of the record files it leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/records/area_record.h"
#include "config/records/node_record.h"
#include "scripted_keys.h"
#include "setup/imports/completing_imports.h"
#include "setup/imports/import_menu.h"
#include "support/temp_dir.h"
#include "support/test_system.h"

// Little-endian fields at fixed offsets, as the other programs write them.
struct Bytes {
    std::string data;
    // Starts as zeros, so fields a test leaves out read as zero and texts are terminated without
    // further work.
    explicit Bytes(size_t size) : data(size, '\0') {}
    // An offset outside the record throws instead of growing it.
    Bytes& u8(size_t at, uint8_t v) {
        data.at(at) = static_cast<char>(v);
        return *this;
    }
    Bytes& u16(size_t at, uint16_t v) { return u8(at, v & 0xFF).u8(at + 1, v >> 8); }
    // Low half first: 0x81000014 at 107 becomes the bytes 14 00 00 81.
    Bytes& u32(size_t at, uint32_t v) { return u16(at, v & 0xFFFF).u16(at + 2, v >> 16); }
    Bytes& address(size_t at, FtnAddress a) {
        return u16(at, a.zone).u16(at + 2, a.net).u16(at + 4, a.node).u16(at + 6, a.point);
    }
    // Replaces as many bytes as it writes, so the record keeps its size as long as the text ends
    // inside it.
    Bytes& text(size_t at, std::string_view s) {
        data.replace(at, s.size(), s);
        return *this;
    }
    // A length byte, then the text.
    Bytes& counted(size_t at, std::string_view s) { return u8(at, static_cast<uint8_t>(s.size())).text(at + 1, s); }
};

struct StoredArea {
    AreaRecord area;
    std::vector<ExportEntry> exports;  // the used ones
};

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        system = std::make_unique<TestSystem>(dir.path() + "/");
        system->writeConfig();
        // One blank area record as the defaults for new areas; its size must match the export
        // limit that storedAreas assumes.
        defaults.assign(areaRecordSize(kMinExportsLimit), 0);
        areaRecordIn(defaults).originLine.set("From the defaults");
        areaRecordIn(defaults).board = kDefaultBoardJam;
    }

    // Runs the item; every screen it showed, one text. Fails when the keys ran out.
    std::string run(std::string_view label, const std::vector<std::vector<uint16_t>>& steps) {
        std::vector<uint16_t> keys;
        for (const auto& step : steps) keys.insert(keys.end(), step.begin(), step.end());
        Screen screen;
        UiSettings settings;
        settings.akas = std::span<const AkaEntry>(system->config.akaList, kAkaCount);
        settings.systemDirectory = system->root;
        UiContext ui(screen, std::move(settings));
        ScriptedKeys scripted(screen, keys);
        ImportMenuContext context{system->root, system->config, defaults};
        changed = runImportItem(ui, context, label);
        // With no key missing and none left over, the script also fixes how many questions the
        // item asks.
        EXPECT_EQ(scripted.overrun(), 0) << label;
        EXPECT_EQ(scripted.left(), 0u) << label;
        std::string shown;
        // One picture for each wait for a key. Rows end in a line feed, so a searched message must
        // fit on one row.
        for (size_t n = 0; n < scripted.waits(); ++n)
            for (int y = 0; y < kScreenHeight; ++y) shown += rowText(scripted.seen(n), y) + "\n";
        return shown;
    }
    static std::vector<uint16_t> file(const std::string& name) {
        std::vector<uint16_t> keys = typed(name);
        keys.push_back(key::enter);
        return keys;
    }
    static std::vector<uint16_t> press(char c) { return {static_cast<uint16_t>(c)}; }

    std::vector<StoredArea> storedAreas() const {
        std::vector<StoredArea> areas;
        const std::string bytes = dir.read("tolvo.ar");
        const size_t size = areaRecordSize(kMinExportsLimit);
        EXPECT_GE(bytes.size(), 50u);
        uint16_t count = 0, recordSize = 0;
        std::memcpy(&count, bytes.data() + 46, 2);
        std::memcpy(&recordSize, bytes.data() + 48, 2);
        EXPECT_EQ(recordSize, size);
        EXPECT_EQ(bytes.size(), 50 + size * count);
        // The second condition keeps a count that is too high from reading past the end of the
        // file.
        for (size_t n = 0; n < count && 50 + (n + 1) * size <= bytes.size(); ++n) {
            StoredArea stored{};
            std::memcpy(&stored.area, bytes.data() + 50 + n * size, sizeof stored.area);
            for (size_t e = 0; e < kMinExportsLimit; ++e) {
                ExportEntry entry{};
                std::memcpy(&entry, bytes.data() + 50 + n * size + 512 + e * 10, sizeof entry);
                // Exports fill their slots from the front; zone 0 marks the first free one.
                if (entry.address.zone == 0) break;
                stored.exports.push_back(entry);
            }
            areas.push_back(stored);
        }
        return areas;
    }
    std::vector<NodeRecord> storedNodes() const {
        std::vector<NodeRecord> nodes;
        const std::string bytes = dir.read("tolvo.nod");
        uint16_t count = 0;
        if (bytes.size() >= 50) std::memcpy(&count, bytes.data() + 46, 2);
        EXPECT_EQ(bytes.size(), 50 + 256u * count);
        for (size_t n = 0; n < count && 50 + (n + 1) * 256 <= bytes.size(); ++n) {
            NodeRecord node{};
            std::memcpy(&node, bytes.data() + 50 + n * 256, sizeof node);
            nodes.push_back(node);
        }
        return nodes;
    }

    // Declared before system, so the directory outlives the system that lives in it.
    TempDir dir;
    std::unique_ptr<TestSystem> system;
    std::vector<uint8_t> defaults;
    bool changed = false;
};

inline std::string exportText(const StoredArea& stored) {
    std::string text;
    for (const ExportEntry& e : stored.exports) text += (text.empty() ? "" : " ") + formatAddress(e.address);
    return text;
}
