/*
 * Gives each test a temporary system directory with a written configuration, and moves areas and
 * nodes between plain test values and the record files there. The write helpers replace a whole
 * file in the order given, unsorted, so a test can prepare input that a list has to put right. The
 * read helpers open the file afresh on each call and therefore show only what has been saved. The
 * screen variant adds a user interface whose settings look into the same configuration.
 */
#pragma once
// A system directory with areas and nodes written through the record layer (not the editors'
// own writer), and the same layer to read back what the editors left.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/records/record_file.h"
#include "setup/settings/setup_files.h"
#include "setup/ui/ui_context.h"
#include "support/temp_dir.h"
#include "support/test_system.h"

struct AreaSpec {
    std::string tag;
    uint16_t board = 0;
    std::string jamBase = {};
    std::vector<FtnAddress> exports = {};
    // Not 0, because the area list turns an empty mask into group A on opening and then counts as
    // changed.
    uint32_t groupMask = 1;
};

// An area as the record layer reads it back.
struct StoredArea {
    std::string tag;
    std::string comment;
    uint16_t board;
    uint16_t maxMsgs;
    std::string jamBase;
    uint32_t groupMask;
    std::vector<FtnAddress> exports;
    // Runs parallel to exports: the flags at an index belong to the address at that index.
    std::vector<uint16_t> exportFlags;
};

// The checks are EXPECT because gtest's ASSERT macros return without a value and so need a void
// function.
inline std::vector<StoredArea> storedAreas(const std::string& systemDir, unsigned maxExports) {
    std::vector<StoredArea> areas;
    RecordFile file;
    EXPECT_EQ(file.openRecordFile(systemDir, RecordFileKind::areas, {maxExports, false}), RecordFileStatus::ok);
    for (size_t n = 0; n < file.recordCount(); ++n) {
        EXPECT_TRUE(file.readRecord(n));
        // Refers to the file's own buffer, which the next readRecord fills again, so the texts are
        // copied out as strings.
        const AreaRecord& a = file.areaRecord();
        StoredArea s{std::string(a.areaName.view()),
                     std::string(a.comment.view()),
                     a.board,
                     a.maxMsgs,
                     std::string(a.jamBase.view()),
                     a.groupMask,
                     {},
                     {}};
        for (const ExportEntry& e : file.exportEntries()) {
            // Zone 0 marks the first unused slot, and used slots stand together at the front.
            if (e.address.zone == 0) break;
            s.exports.push_back(e.address);
            s.exportFlags.push_back(e.flags);
        }
        areas.push_back(s);
    }
    EXPECT_TRUE(file.closeRecordFile());
    return areas;
}

inline std::vector<NodeRecord> storedNodes(const std::string& systemDir) {
    std::vector<NodeRecord> nodes;
    RecordFile file;
    EXPECT_EQ(file.openRecordFile(systemDir, RecordFileKind::nodes, {}), RecordFileStatus::ok);
    for (size_t n = 0; n < file.recordCount(); ++n) {
        EXPECT_TRUE(file.readRecord(n));
        nodes.push_back(file.nodeRecord());
    }
    EXPECT_TRUE(file.closeRecordFile());
    return nodes;
}

class ManagersTest : public ::testing::Test {
protected:
    // The slash is needed because file names are appended directly, as in systemDir() +
    // "tolvo.ar".
    ManagersTest() : system(dir.path() + "/") { system.writeConfig(); }
    std::string systemDir() const { return system.root; }
    // The size of an area record depends on this limit, so writing, reading and the lists under
    // test must all use the same one.
    unsigned maxExports() const { return kMinExportsLimit; }

    void writeAreas(const std::vector<AreaSpec>& areas) {
        RecordFile file;
        ASSERT_EQ(file.openRecordFile(systemDir(), RecordFileKind::areas, {maxExports(), true}), RecordFileStatus::ok);
        // Drops the records of an earlier call, so the file holds exactly the areas passed.
        ASSERT_TRUE(file.setRecordCount(0));
        for (size_t n = 0; n < areas.size(); ++n) {
            // One buffer serves all records. Without the clearing, an area with one export written
            // after an area with two would keep the second.
            std::fill(file.recordBuffer().begin(), file.recordBuffer().end(), 0);
            AreaRecord& area = file.areaRecord();
            area.areaName.set(areas[n].tag);
            area.board = areas[n].board;
            area.jamBase.set(areas[n].jamBase);
            area.groupMask = areas[n].groupMask;
            area.options = kAreaActive;
            // There must be no more than maxExports() addresses; the slots behind them stay zero
            // and end the list.
            for (size_t e = 0; e < areas[n].exports.size(); ++e) file.exportEntries()[e].address = areas[n].exports[e];
            ASSERT_TRUE(file.insertRecord(n));
        }
        ASSERT_TRUE(file.closeRecordFile());
    }
    void writeNodes(const std::vector<FtnAddress>& nodes) {
        RecordFile file;
        ASSERT_EQ(file.openRecordFile(systemDir(), RecordFileKind::nodes, {}), RecordFileStatus::ok);
        ASSERT_TRUE(file.setRecordCount(0));
        for (size_t n = 0; n < nodes.size(); ++n) {
            std::fill(file.recordBuffer().begin(), file.recordBuffer().end(), 0);
            file.nodeRecord().node = nodes[n];
            file.nodeRecord().options = kNodeActive;
            ASSERT_TRUE(file.insertRecord(n));
        }
        ASSERT_TRUE(file.closeRecordFile());
    }
    // The areas as the record layer reads them: name and the used export addresses.
    std::vector<StoredArea> readAreas() const { return storedAreas(systemDir(), maxExports()); }
    std::vector<NodeRecord> readNodes() const { return storedNodes(systemDir()); }

    // Must stay before system: members are constructed in the order declared, and system takes its
    // path from dir.
    TempDir dir;
    TestSystem system;
};

// The same with a screen that takes scripted keys, and the area defaults of the run.
class ManagersScreenTest : public ManagersTest {
protected:
    ManagersScreenTest() : ui(screen, settingsFor()) {}
    UiSettings settingsFor() {
        UiSettings s;
        // A view and not a copy: the user interface sees later changes to the AKAs in
        // system.config. The base class holds system, so it outlives ui.
        s.akas = std::span<const AkaEntry>(system.config.akaList, kAkaCount);
        s.systemDirectory = systemDir();
        return s;
    }

    Screen screen;
    UiContext ui;
    AreaDefaults defaults;
};

inline FtnAddress addr(uint16_t zone, uint16_t net, uint16_t node, uint16_t point = 0) {
    return FtnAddress{zone, net, node, point};
}
