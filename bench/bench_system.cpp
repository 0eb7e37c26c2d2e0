/*
 * Plans a synthetic mail hub in memory and writes it to disk for two tossers, so that both work on
 * the same areas, links and passwords. planBenchSystem() fills a BenchSystem from a few counts and
 * a seed; the three writers read that plan and put their own files under its root. A caller that
 * changes fields such as dupeK or packing has to do so before the first writer runs, or the
 * outputs disagree. Failed checks surface as std::runtime_error through require().
 */
#include "bench_system.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

#include "common/text/field_text.h"
#include "config/archiver_commands.h"
#include "config/config_defaults.h"
#include "config/config_options.h"
#include "config/records/record_file.h"
#include "platform/directory.h"
#include "support/test_system.h"
#include "tosser/dupe/dupe_file_layout.h"
#include "transport/bundles/archive_type.h"

namespace {

// planBenchSystem() hands the prefixes out in rising area number, so this order is what makes the
// tags come out in ascending order too.
constexpr const char* kTagPrefixes[] = {"FIDO", "NET5020", "R50", "SU", "Z2", "ZZ.LOCAL"};  // sorted

void require(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

std::string addressText(const FtnAddress& a) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%u:%u/%u.%u", a.zone, a.net, a.node, a.point);
    return buf;
}

}  // namespace

// Areas refer to links by index: links 0 to senders - 1 send mail in, the rest are downlinks. The
// random choices come from a generator seeded here, so the same arguments give the same plan. The
// root must not be empty, as its last character is looked at.
BenchSystem planBenchSystem(const std::string& root, unsigned areaCount, unsigned hudsonAreas, unsigned linkCount,
                            unsigned senders, uint64_t seed) {
    require(senders >= 1 && senders <= linkCount, "senders must be 1..links");
    require(linkCount <= 60, "at most 60 links");
    require(hudsonAreas <= 199 && hudsonAreas <= areaCount, "at most 199 Hudson areas (board 200 is the bad board)");
    BenchSystem s;
    s.root = root.back() == '/' ? root : root + "/";
    std::mt19937_64 rng(seed ^ 0x5157E3ull);
    for (unsigned k = 0; k < linkCount; ++k) {
        char pwd[16];
        std::snprintf(pwd, sizeof pwd, "PW%03u", k + 1);
        s.links.push_back(
            {FtnAddress{2, 5020, static_cast<uint16_t>(k + 1), 0}, pwd, "Link Sysop " + std::to_string(k + 1)});
    }
    // Cannot wrap below zero, since hudsonAreas <= areaCount was required above.
    const unsigned jamAreas = areaCount - hudsonAreas;
    for (unsigned i = 0; i < areaCount; ++i) {
        BenchArea a;
        char tag[64];
        // Splits the areas into nearly equal runs, one per prefix: with 200 areas, 0 to 33 get the
        // first (33 * 6 / 200 = 0), 34 starts the second and 199 gets the last (1194 / 200 = 5).
        // As i is below areaCount, the index stays inside the table.
        std::snprintf(tag, sizeof tag, "%s.AREA%04u", kTagPrefixes[i * std::size(kTagPrefixes) / areaCount], i);
        a.tag = tag;
        char file[16];
        std::snprintf(file, sizeof file, "a%04u", i);
        // An area gets either a JAM path or a board, and a board other than 0 is how the generator
        // recognises a Hudson area. With 200 areas, 50 of them Hudson, area 150 gets board 1 and
        // area 199 board 50.
        if (i < jamAreas)
            a.jamPath = s.root + "msgbase/jam/" + file;
        else
            a.board = static_cast<uint16_t>(i - jamAreas + 1);
        a.peerPath = s.root + "crashmail/msg/" + file;
        // Fed by one or two of the sending links, passed on to a few downlinks.
        a.senders.push_back(i % senders);
        // The second sender is the next one round: with 5 senders, area 4 is fed by links 4 and 0.
        // A single sender must not be listed twice.
        if (senders > 1) a.senders.push_back((i + 1) % senders);
        a.links = a.senders;
        const unsigned downlinks = linkCount - senders;
        if (downlinks > 0) {
            // Two to eight downlinks, or all there are if fewer. The pool starts at index senders,
            // so no link can enter a.links twice.
            const unsigned want = std::min(downlinks, 2 + static_cast<unsigned>(rng() % 7));
            std::vector<unsigned> pool;
            for (unsigned k = senders; k < linkCount; ++k) pool.push_back(k);
            std::shuffle(pool.begin(), pool.end(), rng);
            a.links.insert(a.links.end(), pool.begin(), pool.begin() + want);
        }
        // Ascending index is ascending node number as well, since link k has node k + 1. a.senders
        // keeps its own order; the prefill code takes its first entry as the sending link.
        std::sort(a.links.begin(), a.links.end());
        s.areas.push_back(std::move(a));
    }
    return s;
}

void writeTolvoSystem(const BenchSystem& s) {
    TestSystem system(s.root);
    system.config.logMask = newConfigRecord(0, ArchiverCommands::none).logMask;
    system.config.maxExports = kMinExportsLimit;
    system.config.dupRecsK = static_cast<uint16_t>(s.dupeK);
    system.config.maxMsgSizeKb = 64;
    system.config.badBoard = s.badBoard;
    system.config.dupBoard = s.dupBoard;
    system.config.localPktPath[0] = '\0';
    if (s.quickToss) system.config.mbOptions |= kMbQuickToss;
    if (s.replyChains) system.config.mbOptions |= kMbUpdateReplyChains;
    if (s.sortNew) system.config.mbOptions |= kMbSortNewMessages;
    if (s.externalZip) {
        setFieldText(system.config.arcCmd[kSlotZip], "zip -j -q %a %f");
        setFieldText(system.config.unarcCmd[kSlotZip], "unzip -o -j -qq %a -d %f");
    }
    system.writeConfig();
    require(makeDirectoryTree(s.root + "msgbase/jam"), "mkdir msgbase/jam");

    RecordFile nodes;
    require(nodes.openRecordFile(s.root, RecordFileKind::nodes) == RecordFileStatus::ok, "open tolvo.nod");
    for (size_t k = 0; k < s.links.size(); ++k) {
        // The buffer is reused for each link, so it is cleared to keep values of the previous
        // record out of fields not set below.
        std::fill(nodes.recordBuffer().begin(), nodes.recordBuffer().end(), 0);
        NodeRecord& n = nodes.nodeRecord();
        n.node = s.links[k].address;
        n.capability = kNodeType2Plus;
        n.options = kNodeActive;
        n.archiver = s.packing == LinkPacking::zip ? kArchiverZip : kArchiverUnknown;  // 255: "None"
        // Bits 0 to 25, which include bit 0, the one group every area below is put in.
        n.groupMask = 0x03FFFFFF;
        n.sysopName.set(s.links[k].sysop);
        n.areaMgrPwd.set("MGR");
        n.packetPwd.set(s.links[k].password);
        require(nodes.insertRecord(k), "write tolvo.nod");
    }
    require(nodes.closeRecordFile(), "close tolvo.nod");

    RecordFile areas;
    require(areas.openRecordFile(s.root, RecordFileKind::areas, {kMinExportsLimit, false}) == RecordFileStatus::ok,
            "open tolvo.ar");
    for (size_t i = 0; i < s.areas.size(); ++i) {
        const BenchArea& a = s.areas[i];
        std::fill(areas.recordBuffer().begin(), areas.recordBuffer().end(), 0);
        AreaRecord& r = areas.areaRecord();
        r.areaName.set(a.tag);
        r.comment.set("Benchmark area " + std::to_string(i));
        r.options = kAreaActive | kAreaSecurity;
        r.jamBase.set(a.jamPath);
        r.board = a.board;
        r.maxMsgs = s.maxMsgs;
        r.originLine.set("Bench hub");
        r.groupMask = 1;
        auto exports = areas.exportEntries();
        // Turns link indexes into addresses. The plan gives an area at most 10 links: two senders
        // and eight downlinks.
        for (size_t e = 0; e < a.links.size(); ++e) exports[e] = ExportEntry{s.links[a.links[e]].address, 0};
        require(areas.insertRecord(i), "write tolvo.ar");
    }
    require(areas.closeRecordFile(), "close tolvo.ar");
}

void writeCrashmailPrefs(const BenchSystem& s) {
    const std::string dir = s.root + "crashmail/";
    // Opening the prefs file creates no directories, so these have to exist first.
    for (const char* sub : {"in", "out", "tmp", "pktc", "msg"})
        require(makeDirectoryTree(dir + sub), "mkdir crashmail");
    std::ofstream out(dir + "crashmail.prefs", std::ios::trunc);
    out << "SYSOP \"Test Sysop\"\n"
        << "LOGFILE \"" << dir << "crashmail.log\"\nLOGLEVEL 2\n"
        << "DUPEFILE \"" << dir << "dupes\" " << size_t{4} * s.dupeK * kDupBucketCount << "\n"
        << "DUPEMODE KILL\nDEFAULTZONE 2\n"
        << "INBOUND \"" << dir << "in\"\nOUTBOUND \"" << dir << "out\"\nTEMPDIR \"" << dir << "tmp\"\n"
        << "CREATEPKTDIR \"" << dir << "pktc\"\nPACKETDIR \"" << dir << "out\"\n"
        << "STATSFILE \"" << dir << "stats\"\nWEEKDAYNAMING\n"
        << "PACKER \"ZIP\" \"/usr/bin/zip -j -q %a %f\" \"/usr/bin/unzip -o -j -qq %a\" \"PK\"\n"
        // every base open at once (4 files each): without it crashmail closes and reopens bases all the time
        << "JAM_MAXOPEN " << s.areas.size() + 2 << "\n"
        << "AKA " << addressText(s.us) << "\nDOMAIN \"fidonet\"\n";
    const char* packer = s.packing == LinkPacking::zip ? "ZIP" : "";  // "": packets as they are
    for (const BenchLink& l : s.links) {
        out << "NODE " << addressText(l.address) << " \"" << packer << "\" \"" << l.password << "\" PACKNETMAIL\n";
        out << "ROUTE \"" << addressText(l.address) << "\" \"" << addressText(l.address) << "\" " << addressText(s.us)
            << "\n";
    }
    out << "NETMAIL \"NETMAIL\" " << addressText(s.us) << " JAM \"" << dir << "msg/NETMAIL\"\n"
        << "AREA \"BAD\" " << addressText(s.us) << " JAM \"" << dir << "msg/BAD\"\n";
    for (const BenchArea& a : s.areas) {
        out << "AREA \"" << a.tag << "\" " << addressText(s.us) << " JAM \"" << a.peerPath << "\"\n";
        // EXPORT lines belong to the AREA line before them, so they follow it directly. They name
        // the same links that tolvo.ar holds as export entries.
        for (unsigned k : a.links) out << "EXPORT " << addressText(s.links[k].address) << "\n";
    }
    require(out.good(), "write crashmail.prefs");
}

// The file is the header followed by the key table. Header sizes and table length all derive from
// s.dupeK, the value writeTolvoSystem() also puts into the configuration, so the two match.
void writeFullDupeDatabase(const BenchSystem& s, uint64_t seed) {
    DupFileHeader h{};
    std::copy(std::begin(kDupFileIdent), std::end(kDupFileIdent) - 1, h.ident);
    h.bucketCount = kDupBucketCount;
    h.positionCount = kDupBucketCount;
    h.sizeK = s.dupeK;
    h.fileSize = static_cast<uint32_t>(dupFileSize(s.dupeK));
    std::vector<uint32_t> table(dupTableBytes(s.dupeK) / sizeof(uint32_t));
    // The product is cut to 32 bits; seed 1 gives 2654435778. The multiplier is odd, so seeds that
    // differ in their low 32 bits give different values here.
    std::mt19937 rng(static_cast<uint32_t>(seed * 2654435761u + 17));
    for (uint32_t& key : table) key = rng() | 1;  // never the empty slot
    std::ofstream out(s.root + kDupFileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(reinterpret_cast<const char*>(table.data()),
              static_cast<std::streamsize>(table.size() * sizeof(uint32_t)));
    require(out.good(), "write tolvo32.dup");
}
