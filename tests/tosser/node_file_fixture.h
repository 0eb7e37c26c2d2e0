#pragma once
// tolvo.nod files built byte by byte, and a run context around a test system, for the node table tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/run/run_state.h"
#include "config/records/record_file_fixture.h"
#include "config/run_context.h"
#include "support/temp_dir.h"
#include "support/test_system.h"
#include "tosser/nodes/node_table.h"

inline NodeRecord nodeAt(FtnAddress address, std::string_view sysop = "Node Sysop") {
    NodeRecord r{};
    std::memcpy(r.signature, "NO", 2);
    r.node = address;
    r.capability = kNodeType2Plus;
    r.options = kNodeActive;
    r.sysopName.set(sysop);
    return r;
}

inline std::string recordBytes(const NodeRecord& record, size_t recordSize = kNodeRecordSize) {
    std::string bytes(recordSize, '\0');
    std::memcpy(bytes.data(), &record, sizeof record);
    // Bytes a larger record holds beyond the known part: a pattern that must survive.
    for (size_t i = sizeof record; i < recordSize; ++i) bytes[i] = static_cast<char>(0xA0 + i % 16);
    return bytes;
}

inline std::string nodeFile(const std::vector<NodeRecord>& records, size_t recordSize = kNodeRecordSize) {
    std::string bytes = nodeHeader(static_cast<uint16_t>(records.size()), static_cast<uint16_t>(recordSize));
    for (const NodeRecord& r : records) bytes += recordBytes(r, recordSize);
    return bytes;
}

inline NodeRecord storedRecord(const std::string& file, size_t n, size_t recordSize = kNodeRecordSize) {
    NodeRecord r{};
    std::memcpy(&r, file.data() + 50 + n * recordSize, sizeof r);
    return r;
}

// Files compared byte by byte; a mismatch names the first differing offset instead of dumping both files.
inline testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << "size " << actual.size() << ", expected " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i])
            return testing::AssertionFailure()
                   << "first difference at offset " << i << " (record "
                   << (i < 50 ? -1 : static_cast<long>((i - 50) / kNodeRecordSize)) << " of 256 bytes)";
    return testing::AssertionSuccess();
}

// A system directory with tolvo.cfg (main address 2:5020/999, SysOp "Test Sysop") and a run context for it.
struct NodeSystem {
    TempDir dir;
    TestSystem system{dir.path()};
    RunContext run;

    NodeSystem() {
        system.config.defCompression = 3;
        system.writeConfig();
        run.systemDir = system.root;
        run.config = system.config;
        run.state.startTime = 1700000000;
    }
    std::string nodPath() const { return system.path("tolvo.nod"); }
    void writeNodes(const std::string& bytes) const { dir.write("tolvo.nod", bytes); }
    std::string readNodes() const { return readFile(nodPath()); }
};
