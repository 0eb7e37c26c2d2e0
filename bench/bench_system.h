#pragma once
// The benchmark's system: our tolvo.cfg, tolvo.ar and tolvo.nod, a crashmail prefs file for
// the same areas and links, and optionally a full duplicate database.
#include <cstdint>
#include <string>
#include <vector>

#include "common/address/ftn_address.h"

struct BenchLink {
    FtnAddress address;
    std::string password;
    std::string sysop;
};

struct BenchArea {
    std::string tag;
    uint16_t board = 0;             // Hudson board, 0 for a JAM area
    std::string jamPath;            // ours, without extension
    std::string peerPath;           // crashmail's
    std::vector<unsigned> links;    // indexes into the link list
    std::vector<unsigned> senders;  // the links of `links` that send mail in
};

// What the links' outbound mail is: zipped bundles or packets as they are (no archiver).
enum class LinkPacking { zip, uncompressed };

struct BenchSystem {
    std::string root;  // ends in '/'
    FtnAddress us{2, 5020, 999, 0};
    std::vector<BenchLink> links;
    std::vector<BenchArea> areas;
    unsigned dupeK = 1024;
    uint16_t badBoard = 200;
    uint16_t dupBoard = 0;     // duplicates are dropped, as most hubs do
    bool quickToss = false;    // no flushes at the commits ("Quick toss")
    bool replyChains = false;  // "Update reply chains" after each toss
    bool sortNew = false;      // "Sort new messages" of the Hudson base after each toss
    bool externalZip = false;  // ZIP by Debian's zip and unzip instead of the built-in archiver
    uint16_t maxMsgs = 0;      // every area's "# Messages" (0: no maximum), for Maint /D
    LinkPacking packing = LinkPacking::zip;
};

// Links 2:5020/1.. (the first `senders` of them send mail in), areas with their
// connections; JAM areas first, then Hudson boards 1...
BenchSystem planBenchSystem(const std::string& root, unsigned areaCount, unsigned hudsonAreas, unsigned linkCount,
                            unsigned senders, uint64_t seed);

// tolvo.cfg with the directories, tolvo.ar, tolvo.nod; throws on failure.
void writeTolvoSystem(const BenchSystem& system);
// <root>crashmail/crashmail.prefs and the directories it names.
void writeCrashmailPrefs(const BenchSystem& system);
// tolvo32.dup of system.dupeK with every slot in use (no key from the generator's mail).
void writeFullDupeDatabase(const BenchSystem& system, uint64_t seed);
