// Builds a benchmark system: configuration, areas, links and a mailer's inbound full of
// zipped mail (kept as a master copy in bundles/, to be copied into inbound/ per run).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "bench_system.h"
#include "common/message/message_record.h"
#include "common/time/date_time.h"
#include "config/config_record.h"
#include "config/directory_setting.h"
#include "inbound_writer.h"
#include "mail_synth.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_writer.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_write.h"
#include "platform/directory.h"
#include "support/message_builder.h"
#include "transport/packets/packet_header.h"

namespace {

// hudsonAreas is a share of areas, not an addition: 200 with 50 leaves 150 JAM areas. In the same
// way senders is a share of links. parse() checks some ranges, planBenchSystem() those of senders
// and links.
struct Options {
    std::string out;
    unsigned long messages = 10000;
    unsigned netmail = 300;
    unsigned areas = 200;
    unsigned hudsonAreas = 50;
    unsigned links = 20;
    unsigned senders = 5;
    uint64_t seed = 1;
    unsigned long prefill = 0;
    unsigned long hudsonPrefill = 0;
    unsigned dupeK = 1024;
    bool fullDupes = false;
    bool quickToss = false;
    bool replyChains = false;
    bool sortNew = false;
    bool externalZip = false;
    unsigned maxMsgs = 0;
    unsigned packetKb = 100;
    // A lower bound: main() raises the bundle size when a link's mail would otherwise need too
    // many bundle names.
    unsigned bundleKb = 1024;
    PacketForm packetForm = PacketForm::bundled;  // --loose-packets: .pkt files in packets/
    LinkPacking linkPacking = LinkPacking::zip;   // --uncompressed: links get packets, no bundles
    unsigned meanBytes = 0;                       // mean packed echomail size; 0: the default spread
};

// Hudson keeps all boards in one base of at most 32767 messages and 65535 text records:
// mail for Hudson boards beyond this budget goes to JAM areas instead.
constexpr unsigned long kHudsonMessageBudget = 20000;
constexpr unsigned long kHudsonRecordBudget = 50000;

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: tolvo-bench-generate --out DIR [--messages N] [--netmail N] [--areas N]\n"
                 "         [--hudson-areas N] [--links N] [--senders N] [--seed N] [--prefill N] [--hudson-prefill N]\n"
                 "         [--dupe-k K] [--full-dupes] [--quick-toss] [--packet-kb N] [--bundle-kb N]\n"
                 "         [--reply-chains] [--sort-new] [--max-msgs N] [--loose-packets] [--uncompressed]\n"
                 "         [--mean-bytes N] [--external-zip]\n");
    std::exit(2);
}

// Walks the arguments once. value() takes the next argument and moves i past it, so an option's
// value is not taken for an option itself. A missing value or an unknown option ends in usage(),
// and a repeated option overwrites the earlier value.
Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        auto number = [&]() { return std::stoull(value()); };
        if (a == "--out")
            o.out = value();
        else if (a == "--messages")
            o.messages = number();
        else if (a == "--netmail")
            o.netmail = static_cast<unsigned>(number());
        else if (a == "--areas")
            o.areas = static_cast<unsigned>(number());
        else if (a == "--hudson-areas")
            o.hudsonAreas = static_cast<unsigned>(number());
        else if (a == "--links")
            o.links = static_cast<unsigned>(number());
        else if (a == "--senders")
            o.senders = static_cast<unsigned>(number());
        else if (a == "--seed")
            o.seed = number();
        else if (a == "--prefill")
            o.prefill = number();
        else if (a == "--hudson-prefill")
            o.hudsonPrefill = number();
        else if (a == "--dupe-k")
            o.dupeK = static_cast<unsigned>(number());
        else if (a == "--full-dupes")
            o.fullDupes = true;
        else if (a == "--quick-toss")
            o.quickToss = true;
        else if (a == "--reply-chains")
            o.replyChains = true;
        else if (a == "--sort-new")
            o.sortNew = true;
        else if (a == "--max-msgs")
            o.maxMsgs = static_cast<unsigned>(number());
        else if (a == "--packet-kb")
            o.packetKb = static_cast<unsigned>(number());
        else if (a == "--bundle-kb")
            o.bundleKb = static_cast<unsigned>(number());
        else if (a == "--loose-packets")
            o.packetForm = PacketForm::loose;
        else if (a == "--uncompressed")
            o.linkPacking = LinkPacking::uncompressed;
        else if (a == "--external-zip")
            o.externalZip = true;
        else if (a == "--mean-bytes")
            o.meanBytes = static_cast<unsigned>(number());
        else
            usage();
    }
    // hudsonAreas must stay below areas so that at least one JAM area is left to take the mail
    // that exceeds the Hudson budget. The limit on maxMsgs lets main() narrow it to 16 bits
    // without loss. meanBytes may be 0, which means not set.
    if (o.out.empty() || o.areas == 0 || o.hudsonAreas >= o.areas || o.dupeK < 16 || o.dupeK > 9999 ||
        o.maxMsgs > 65535 || (o.meanBytes != 0 && (o.meanBytes < 800 || o.meanBytes > 16000)))
        usage();
    return o;
}

// Busy areas first: traffic falls off with the area's rank.
std::discrete_distribution<unsigned> areaTraffic(unsigned areas, unsigned first, unsigned count) {
    // Areas outside first to first + count - 1 keep weight 0 and are not drawn, while the drawn
    // number is still an index into all areas. The area of rank r weighs 1 / (r + 3)^0.9: about
    // 0.37 for the first and 0.11 for the tenth. As JAM areas come first in the plan, they get the
    // heavier traffic.
    std::vector<double> w(areas, 0.0);
    for (unsigned i = first; i < first + count; ++i) w[i] = 1.0 / std::pow(double(i - first + 3), 0.9);
    return std::discrete_distribution<unsigned>(w.begin(), w.end());
}

// Messages already in the JAM bases, written straight through the JAM writer.
void prefillBases(const BenchSystem& system, unsigned jamAreas, unsigned long count, uint64_t seed) {
    JamSettings settings;
    settings.messageBaseDir = system.root + "msgbase/";
    JamBases bases(settings);
    // The seed is changed by a constant so that this synthesizer is not started with the same seed
    // as the one for the inbound mail.
    MailSynth synth(seed ^ 0xB0A5Eull, static_cast<unsigned>(system.areas.size()));
    // Draws among the first jamAreas areas only, because just these have a jamPath to write to.
    auto pick = areaTraffic(jamAreas, 0, jamAreas);
    MessageRecord record(64);
    for (unsigned long n = 0; n < count; ++n) {
        const unsigned area = pick(synth.rng());
        const BenchArea& a = system.areas[area];
        SynthMessage m =
            synth.echomail(area, a.tag, system.links[a.senders[0]].address, system.us, synth.drawSize(), false, false);
        fillMessage(
            record,
            {.from = m.fromName, .to = m.toName, .subject = m.subject, .dateText = m.dateText, .origin = m.author});
        setMessageDate(record, m.date);
        record.setText(m.text);
        if (!jamWriteMessage(bases, a.jamPath, record, MessageSource::received))
            throw std::runtime_error("prefill: cannot write " + a.jamPath);
    }
}

// Messages already in the Hudson base, in arrival order over its boards (dates drawn at random, so a sort has
// work), one text record each so that a base of 32767 stays within its 65535 records.
void prefillHudson(const BenchSystem& system, unsigned jamAreas, unsigned long count, uint64_t seed) {
    ConfigRecord cfg{};
    if (!setDirectorySetting(cfg.messageBasePath, system.root + "msgbase/"))
        throw std::runtime_error("hudson prefill: message base path too long");
    cfg.maxMsgSizeKb = 64;
    cfg.badBoard = system.badBoard;
    HudsonBase hudson(cfg, 1700000000);
    hudson.setSharing(BaseSharing::off);
    MailSynth synth(seed ^ 0x4D5Bull, static_cast<unsigned>(system.areas.size()));
    const unsigned hudsonAreas = static_cast<unsigned>(system.areas.size()) - jamAreas;
    auto pick = areaTraffic(hudsonAreas, 0, hudsonAreas);
    MessageRecord record(64);
    hudsonOpenWrite(hudson, HudsonFiles::real);
    for (unsigned long n = 0; n < count; ++n) {
        // The draw counts from 0 within the Hudson areas; adding jamAreas turns it into an index
        // into all areas. With 150 JAM areas, a draw of 0 means area 150, which is board 1.
        const unsigned area = jamAreas + pick(synth.rng());
        const BenchArea& a = system.areas[area];
        SynthMessage m = synth.echomail(area, a.tag, system.links[a.senders[0]].address, system.us, 200, false, false);
        fillMessage(record, {.from = m.fromName, .to = m.toName, .subject = m.subject, .origin = m.author});
        setMessageDate(record, m.date);
        // Skips the first line, up to its CR, and keeps at most 200 characters, which fit one text
        // record. Without a CR, find() gives npos, npos + 1 is 0, and the text is taken from its
        // start.
        record.setText(m.text.substr(m.text.find('\r') + 1, 200));
        // Commits after each 1000 messages, at n = 999, 1999 and so on, and only if the write
        // before it succeeded. The commit after the loop takes the rest: of 2500 messages, the
        // last 500.
        if (hudsonWriteMessage(hudson, record, a.board, SeenByPath::drop) != 0 ||
            (n % 1000 == 999 && hudsonCommit(hudson, HudsonFiles::real) != 0))
            throw std::runtime_error("hudson prefill: cannot write message " + std::to_string(n));
    }
    if (hudsonCommit(hudson, HudsonFiles::real) != 0) throw std::runtime_error("hudson prefill: cannot commit");
    if (!hudsonCloseWrite(hudson, HudsonFiles::real)) throw std::runtime_error("hudson prefill: cannot close");
}

// A message's bytes in a packet: packed header, the four fields and the text, each ended by NUL.
size_t packedMessageBytes(const SynthMessage& m) {
    // Has to follow InboundWriter::add(), which cuts the fields at the same lengths and adds a NUL
    // to each. An 80-character subject counts as 71 + 1 = 72 bytes. The sum feeds the mean message
    // size, so a difference would shift what --mean-bytes aims at.
    auto field = [](const std::string& f, size_t max) { return std::min(f.size(), max) + 1; };
    return sizeof(PackedMessageHeader) + field(m.dateText, 19) + field(m.toName, 35) + field(m.fromName, 35) +
           field(m.subject, 71) + m.text.size() + 1;
}

}  // namespace

// Plans the system, copies the options into it, writes the configurations, fills the bases if
// asked and then generates the inbound mail. The options go in before the writers run because
// those read them from the plan. Any std::exception inside the try block ends the program with 1,
// wrong usage with 2.
int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    try {
        if (!makeDirectoryTree(o.out)) throw std::runtime_error("cannot create " + o.out);
        BenchSystem system = planBenchSystem(o.out, o.areas, o.hudsonAreas, o.links, o.senders, o.seed);
        system.dupeK = o.dupeK;
        system.quickToss = o.quickToss;
        system.replyChains = o.replyChains;
        system.sortNew = o.sortNew;
        system.externalZip = o.externalZip;
        system.maxMsgs = static_cast<uint16_t>(o.maxMsgs);
        system.packing = o.linkPacking;
        writeTolvoSystem(system);
        writeCrashmailPrefs(system);
        if (o.fullDupes) writeFullDupeDatabase(system, o.seed);
        const unsigned jamAreas = o.areas - o.hudsonAreas;
        if (o.prefill) prefillBases(system, jamAreas, o.prefill, o.seed);
        if (o.hudsonPrefill) prefillHudson(system, jamAreas, o.hudsonPrefill, o.seed);

        const bool loose = o.packetForm == PacketForm::loose;
        // The trailing slashes are needed: InboundWriter puts file names directly behind these
        // strings.
        const std::string bundles = system.root + (loose ? "packets/" : "bundles/"), stage = system.root + "stage/";
        if (!makeDirectoryTree(bundles) || !makeDirectoryTree(stage)) throw std::runtime_error("mkdir bundles");
        // Spread each link's mail over the ARCmail names it has.
        const double expectedBytes = double(o.messages) * 2600.0;
        const double perLink = expectedBytes / o.senders;
        // Takes the larger of the requested size and the size at which a link's expected mail fits
        // its bundle names with 40 to spare. With the defaults, 10000 * 2600 / 5 gives 5.2 million
        // bytes per link. Without the second term, a long run would end in the exception of
        // closeBundle().
        const size_t bundleBytes = std::max<size_t>(size_t{o.bundleKb} * 1024,
                                                    static_cast<size_t>(perLink / (InboundWriter::kNamesPerLink - 40)));
        // The first packet number depends on the seed: seed 1 gives 0x00010001 and so
        // 00010001.pkt. The mask keeps it to 28 bits.
        InboundWriter inbound(bundles, stage, system.us, size_t{o.packetKb} * 1024, bundleBytes,
                              static_cast<uint32_t>(o.seed * 0x10001u) & 0x0FFFFFFF, o.packetForm);
        // Added in link order, so the number the writer gives each sender equals its link index.
        // The calls of inbound.add() below rely on that and pass link indexes.
        for (unsigned k = 0; k < o.senders; ++k) inbound.addSender(system.links[k].address, system.links[k].password);

        MailSynth synth(o.seed, o.areas);
        auto pick = areaTraffic(o.areas, 0, o.areas);
        auto pickJam = areaTraffic(o.areas, 0, jamAreas);
        unsigned long hudsonMessages = 0, hudsonRecords = 0, movedToJam = 0, netmailForUs = 0;
        uint64_t bodyBytes = 0, forwardedBytes = 0, echomailBytes = 0, drawnBytes = 0;
        // With --mean-bytes the body spread follows what the rest of a message (kludges, SEEN-BY, header)
        // has taken so far; a first guess for the start.
        auto aimBodySize = [&](unsigned long done) {
            // Packed bytes minus drawn body bytes, per echomail message, is the overhead so far.
            // With --mean-bytes 2000 the first target is 2000 - 600 = 1400; if 1000 messages then
            // took 2,100,000 bytes for 1,400,000 drawn, the overhead is 700 and the next target
            // 1300.
            const double rest = done ? double(echomailBytes - drawnBytes) / double(done) : 600.0;
            synth.setMeanBodySize(double(o.meanBytes) - rest);
        };
        if (o.meanBytes) aimBodySize(0);
        // Spreads the netmail evenly: 10000 messages with 300 netmails give one after every 33rd,
        // at n = 32, 65 and so on, until netmailLeft is 0. If more netmail than echomail is asked
        // for, the quotient 0 is raised to 1, so there is at most one netmail per echomail
        // message.
        const unsigned long netmailEvery = o.netmail ? std::max(1ul, o.messages / o.netmail) : 0;
        unsigned netmailLeft = o.netmail;
        for (unsigned long n = 0; n < o.messages; ++n) {
            if (o.meanBytes && n > 0 && n % 1000 == 0) aimBodySize(n);
            unsigned area = pick(synth.rng());
            const size_t size = synth.drawSize();
            if (system.areas[area].board != 0) {
                // An estimate that allows 600 bytes beyond the drawn body: a size of 2000 counts
                // as 2600 / 255 + 1 = 11 records.
                const unsigned long records = (size + 600) / 255 + 1;
                // Tested before the message is counted, so neither budget is exceeded. The message
                // is moved and not dropped, which keeps the echomail total at o.messages. A
                // shorter message may still fit after a longer one was moved.
                if (hudsonMessages + 1 > kHudsonMessageBudget || hudsonRecords + records > kHudsonRecordBudget) {
                    area = pickJam(synth.rng());
                    ++movedToJam;
                } else {
                    ++hudsonMessages;
                    hudsonRecords += records;
                }
            }
            const BenchArea& a = system.areas[area];
            const unsigned sender = a.senders[synth.rng()() % a.senders.size()];
            SynthMessage m = synth.echomail(area, a.tag, system.links[sender].address, system.us, size);
            inbound.add(static_cast<int>(sender), m, system.us);
            bodyBytes += m.text.size();
            echomailBytes += packedMessageBytes(m);
            drawnBytes += size;
            // The text goes to every link of the area except the one it came from: with 5 links, 4
            // copies.
            forwardedBytes += m.text.size() * (a.links.size() - 1);
            if (netmailLeft && netmailEvery && n % netmailEvery == netmailEvery - 1) {
                --netmailLeft;
                const bool forUs = synth.rng()() % 10 < 7;
                FtnAddress to = system.us;
                std::string toName = "Test Sysop";
                if (!forUs) {
                    // Picks a link that does not send mail in: with 20 links and 5 senders, k runs
                    // from 5 to 19. If all links are senders, the comparison adds 1 so that the
                    // modulus is not 0; k is then o.links, which k % o.links below turns into link
                    // 0.
                    const unsigned k = o.senders + static_cast<unsigned>(
                                                       synth.rng()() % (o.links - o.senders + (o.links == o.senders)));
                    to = system.links[k % o.links].address;
                    toName = system.links[k % o.links].sysop;
                } else {
                    ++netmailForUs;
                }
                SynthMessage nm = synth.netmail(to, toName, system.us, synth.drawSize() / 2 + 100);
                // The message header names the final addressee, though the packet itself is always
                // addressed to this system.
                inbound.add(static_cast<int>(n % o.senders), nm, to);
                bodyBytes += nm.text.size();
            }
        }
        // Must come before the stage directory is removed and the bundles are measured: it writes
        // the last packets, waits until each zip has ended and returns the final totals.
        const InboundTotals totals = inbound.finish();
        static_cast<void>(removeDirectory(stage));

        uint64_t bundleBytesOnDisk = 0;
        if (!loose)
            for (const DirectoryItem& e : listDirectoryWithStatus(bundles))
                if (e.statusOk) bundleBytesOnDisk += static_cast<uint64_t>(e.status.st_size);
        std::ofstream summary(system.root + "generate-summary.txt", std::ios::trunc);
        // The writer counts echomail and netmail together, so the difference is the netmail really
        // written, which can be less than o.netmail.
        summary << "echomail " << o.messages << "\nnetmail " << (totals.messages - o.messages) << "\nnetmail_for_us "
                << netmailForUs << "\nareas " << o.areas << "\nhudson_areas " << o.hudsonAreas << "\nlinks " << o.links
                << "\nsenders " << o.senders << "\nseed " << o.seed << "\nprefill " << o.prefill << "\ndupe_k "
                << o.dupeK << "\nfull_dupes " << (o.fullDupes ? 1 : 0) << "\npackets " << totals.packets
                << "\npacket_bytes " << totals.packetBytes << "\nbundles " << totals.bundles << "\nbundle_bytes "
                << bundleBytesOnDisk << "\nmessage_text_bytes " << bodyBytes << "\nforwarded_text_bytes "
                << forwardedBytes << "\nhudson_messages " << hudsonMessages << "\nmoved_to_jam " << movedToJam
                << "\nmean_echomail_bytes " << (o.messages ? echomailBytes / o.messages : 0) << "\nloose_packets "
                << (loose ? 1 : 0) << "\n";
        if (!summary.good()) throw std::runtime_error("cannot write generate-summary.txt");
        std::printf(
            "%lu echomail (mean %llu bytes) + %lu netmail in %llu packets (%.1f MB), %llu bundles (%.1f MB) in %s\n",
            o.messages, static_cast<unsigned long long>(o.messages ? echomailBytes / o.messages : 0),
            static_cast<unsigned long>(totals.messages - o.messages), static_cast<unsigned long long>(totals.packets),
            totals.packetBytes / 1048576.0, static_cast<unsigned long long>(totals.bundles),
            bundleBytesOnDisk / 1048576.0, bundles.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvo-bench-generate: %s\n", e.what());
        return 1;
    }
    return 0;
}
