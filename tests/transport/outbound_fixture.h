/*
 * Gives a test its own pair of mail directories and a configuration pointing into them, so tests
 * do not meet each other's files. A test puts files in place through temp, passes cfg to the code
 * it checks and compares the directory listing, which sorted() makes independent of the file
 * system's order. packetBytes supplies small packets to work on.
 */
#pragma once
// A configuration with inbound and outbound directories in a fresh temporary directory,
// and helpers for the archiver tests.
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/text/field_text.h"
#include "config/config_defaults.h"
#include "config/config_record.h"
#include "config/records/node_record.h"
#include "support/temp_dir.h"

// The archiver tests run the real programs; a missing one is a failure, not a skip.
inline bool programOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t pos = 0;
    // The comparison includes the end, so an empty PATH still gets one pass and an empty last
    // entry is looked at. For "/a:/b", pos takes the values 0 and 3 and stops at 6.
    while (pos <= dirs.size()) {
        size_t end = dirs.find(':', pos);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(pos, end - pos) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        pos = end + 1;
    }
    return false;
}

struct OutboundFixture {
    TempDir temp;
    ConfigRecord cfg = newConfigRecord(0, ArchiverCommands::defaults);

    OutboundFixture() {
        ::mkdir(temp.file("in").c_str(), 0777);
        ::mkdir(temp.file("out").c_str(), 0777);
        // The closing slash belongs to the stored path. inbound() and outbound() without a name
        // return the same form.
        setFieldText(cfg.inboundPath, temp.file("in") + "/");
        setFieldText(cfg.outboundPath, temp.file("out") + "/");
        cfg.akaList[0].address = {2, 5020, 999, 0};
        cfg.mailer = 3;  // Binkley
        cfg.maxMsgSizeKb = 64;
    }

    std::string inbound(const std::string& name = {}) const { return temp.file("in") + "/" + name; }
    std::string outbound(const std::string& name = {}) const { return temp.file("out") + "/" + name; }

    static NodeRecord node(FtnAddress address, uint8_t archiver) {
        NodeRecord n{};
        n.node = address;
        n.archiver = archiver;
        n.capability = 1;
        return n;
    }
};

inline std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A minimal type 2 packet header (58 bytes) and terminator for the given addresses.
inline std::string packetBytes(FtnAddress origin, FtnAddress destination, const std::string& filler = {}) {
    std::string p(58, '\0');
    // Words are stored low byte first: net 5020 is 0x139C and becomes 9C 13.
    auto put = [&](size_t offset, uint16_t v) {
        p[offset] = static_cast<char>(v & 0xFF);
        p[offset + 1] = static_cast<char>(v >> 8);
    };
    put(0, origin.node);
    put(2, destination.node);
    put(18, 2);
    put(20, origin.net);
    put(22, destination.net);
    put(46, origin.zone);
    put(48, destination.zone);
    put(50, origin.point);
    put(52, destination.point);
    p += filler;
    // The two zero bytes end the packet, so without filler it is 60 bytes long.
    p += std::string(2, '\0');
    return p;
}
