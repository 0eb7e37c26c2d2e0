// The demo's sample system: "create <dir>" builds a system with a Hudson, a JAM and a pass-through area, three
// links, a bad and a dupe board, and mail waiting in its inbound directory (zip bundles and loose packets);
// "show <dir>" prints what a toss stored there.
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/text/field_text.h"
#include "config/config_options.h"
#include "platform/directory.h"
#include "platform/process.h"
#include "support/test_system.h"
#include "support/toss_samples.h"

namespace {

// Sets up a system through TestSystem in the order the parts build on each other: directories,
// configuration, area and node files, then the mail in inbound. A step that fails goes through
// require(), whose exception main() prints before returning 1. show() gets no configuration, only
// paths and board numbers, so those have to match what create() wrote.
const FtnAddress kUs{2, 5020, 999, 0};
const FtnAddress kUplink{2, 5020, 1, 0};
const FtnAddress kPoint{2, 5020, 2, 0};
const FtnAddress kDownlink{2, 5020, 3, 0};
constexpr uint16_t kBadBoard = 1;
constexpr uint16_t kDupBoard = 2;
constexpr uint16_t kEchoBoard = 10;
constexpr uint8_t kZip = 1;

void require(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    require(out.good(), "cannot write " + path);
}

// A zip bundle in inbound holding the packets given, dated secondsAgo in the past.
void makeBundle(const TestSystem& system, const std::string& name,
                const std::vector<std::pair<std::string, std::string>>& packets, int secondsAgo) {
    // The -j option stores the packets under their bare names, without the directories of the
    // system path. An extension such as .mo0 in the archive name keeps zip from adding .zip.
    std::vector<std::string> zip{"zip", "-j", "-q", system.path("inbound/" + name)};
    for (const auto& [packetName, bytes] : packets) {
        // The packets are written to the system directory only as input for zip and are removed
        // again once the bundle exists, so inbound holds just the bundle.
        writeFile(system.path(packetName), bytes);
        zip.push_back(system.path(packetName));
    }
    require(runProgram(zip).succeeded(), "zip failed (is it installed?)");
    for (const auto& packet : packets) ::unlink(system.path(packet.first).c_str());
    const time_t when = std::time(nullptr) - secondsAgo;
    // Access and modification time are both set. The two bundles are made within moments of each
    // other, and this gives them clearly different ages: 600 and 60 seconds.
    const timeval times[2] = {{when, 0}, {when, 0}};
    ::utimes(system.path("inbound/" + name).c_str(), times);
}

// Works on its own copy and stamps it with the current time, leaving the other fields as the
// sample helper filled them.
PackedMessageSample dated(PackedMessageSample m) {
    m.date = packetDateNow();
    return m;
}

void create(const std::string& root) {
    require(makeDirectoryTree(root), "cannot create " + root);
    TestSystem system(root);
    // A reference into system, so the settings below reach the file only because they are made
    // before writeConfig().
    ConfigRecord& c = system.config;
    setFieldText(c.sysopName, "Demo Sysop");
    c.akaList[0].fakenet = 20999;
    c.badBoard = kBadBoard;
    c.dupBoard = kDupBoard;
    c.mailOptions |= kMailDupeDetection;
    c.mailer = 3;  // a flow-file mailer
    c.maxExports = 64;
    setFieldText(c.tossSummaryFile, "summary.txt");  // relative to the system directory
    system.setDirectory(c.semaphorePath, "semaphore");
    system.writeConfig();

    // The base path has no extension. show() puts the same path together by itself, so a change
    // here is needed there too.
    const std::string jamBase = system.path("msgbase/demojam");
    // The storage follows from the fields given: a board number for Hudson, a path for JAM,
    // neither for the pass-through area. DEMO.HUDSON goes to all three links, the other two areas
    // to two each.
    require(writeAreaFile(system,
                          {
                              {.tag = "DEMO.HUDSON",
                               .board = kEchoBoard,
                               .exports = {exportTo(kUplink), exportTo(kPoint), exportTo(kDownlink)}},
                              {.tag = "DEMO.JAM", .jam = jamBase, .exports = {exportTo(kUplink), exportTo(kPoint)}},
                              {.tag = "DEMO.PASS", .exports = {exportTo(kUplink), exportTo(kDownlink)}},
                          }),
            "tolvo.ar");
    NodeRecord uplink = sampleNode(kUplink, "UPLINK");
    NodeRecord point = sampleNode(kPoint);
    NodeRecord downlink = sampleNode(kDownlink);
    uplink.archiver = point.archiver = kZip;  // the downlink takes loose packets
    require(writeNodeFile(system, {uplink, point, downlink}), "tolvo.nod");

    const PacketHeader fromUplink = type2PlusHeader(kUplink, kUs, "UPLINK");
    // Kept in a variable because both bundles carry it. The date is taken once, so the two copies
    // are identical and the second is a true duplicate.
    const PackedMessageSample hello = dated(echoMessage("DEMO.HUDSON", "Hello from the uplink", kUplink));
    makeBundle(
        system, "0000a001.mo0",
        {{"0000a001.pkt", packetFile(fromUplink, {hello, dated(echoMessage("DEMO.JAM", "A JAM message", kUplink))})},
         {"0000a002.pkt", packetFile(fromUplink, {dated(echoMessage("DEMO.PASS", "Just passing through", kUplink))})}},
        600);
    // The newer bundle holds the two problem cases: the repeated hello, and a message for an area
    // that the area file above does not list.
    makeBundle(system, "0000a003.tu0",
               {{"0000a003.pkt",
                 packetFile(fromUplink, {hello, dated(echoMessage("NO.SUCH.AREA", "Nobody carries this", kUplink))})}},
               60);
    // Goes straight into inbound without a bundle, and mixes an echomail message with a netmail
    // addressed to this system.
    writeFile(system.path("inbound/0000b001.pkt"),
              packetFile(type2PlusHeader(kPoint, kUs),
                         {dated(echoMessage("DEMO.HUDSON", "A reply from the other link", kPoint)),
                          dated(netMessage(kPoint, kUs, "Demo Sysop", "Netmail for the SysOp"))}));
    std::printf("Sample system created in %s: 3 areas, 3 links, 2 bundles and 1 packet in inbound/\n",
                system.root.c_str());
}

// Returns the first line that is neither empty, nor a kludge starting with \x01, nor the AREA
// line. For "AREA:X", a MSGID kludge, an empty line and "Hello", each ended by CR, it gives
// "Hello". Text after the last CR is returned as it is, whatever it starts with.
std::string firstLine(const std::string& text) {
    std::string line;
    for (char ch : text) {
        if (ch == '\r') {
            if (!line.empty() && line.front() != '\x01' && !line.starts_with("AREA:")) break;
            line.clear();
            continue;
        }
        line.push_back(ch);
    }
    return line;
}

void showMessages(const char* where, const std::vector<StoredMessage>& messages) {
    std::printf("%-22s %zu\n", where, messages.size());
    for (const StoredMessage& m : messages)
        std::printf("    %-12s -> %-10s  %-32s | %s\n", m.from.c_str(), m.to.c_str(), m.subject.c_str(),
                    firstLine(m.text).c_str());
}

void show(const std::string& root) {
    // The paths below are joined by plain concatenation, so the directory has to end in a slash.
    const std::string dir = root.back() == '/' ? root : root + "/";
    // The 10 in the label is fixed text and does not follow kEchoBoard.
    showMessages("Hudson board 10:", hudsonMessages(dir + "msgbase/", kEchoBoard));
    showMessages("Hudson bad board:", hudsonMessages(dir + "msgbase/", kBadBoard));
    showMessages("Hudson dupe board:", hudsonMessages(dir + "msgbase/", kDupBoard));
    showMessages("JAM base DEMO.JAM:", jamMessages(dir + "msgbase/demojam"));
    showMessages("Netmail directory:", msgFileMessages(dir + "netmail/"));
    showMessages("In loose packets out:", packetMessages(dir + "outbound/"));
}

}  // namespace

int main(int argc, char** argv) {
    // The arguments are looked at only when exactly two are given; any other count ends in the
    // usage message and exit code 2.
    const std::string_view mode = argc == 3 ? argv[1] : "";
    if (mode != "create" && mode != "show") {
        std::fprintf(stderr, "usage: %s create|show <system directory>\n", argv[0]);
        return 2;
    }
    try {
        if (mode == "create")
            create(argv[2]);
        else
            show(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
