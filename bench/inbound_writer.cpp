/*
 * Packs synthetic messages into the packets and zipped bundles a hub would find in its inbound.
 * add() appends to a sender's packet in memory; a full packet goes to disk through closePacket(),
 * and enough staged packets become a bundle through closeBundle() and a zip process of its own. In
 * loose form the packets go straight to the target directory and no bundle is made. finish() has
 * to be called last: it writes what is still held back and sets the file times, while the
 * destructor only waits for running zips.
 */
#include "inbound_writer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include "config/records/node_record.h"
#include "mail_synth.h"
#include "transport/bundles/bundle_names.h"
#include "transport/links/link_table.h"
#include "transport/packets/outbound_packets.h"
#include "transport/packets/packet_header.h"
#include "transport/packets/packet_writer.h"

extern char** environ;

namespace {

constexpr char kSequenceChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Copies the object's bytes as they lie in memory, so T must already have the layout of the file
// format.
template <typename T>
void appendRaw(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void appendField(std::string& out, const std::string& text, size_t maxChars) {
    out.append(text, 0, std::min(text.size(), maxChars));
    out.push_back('\0');
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

InboundWriter::InboundWriter(std::string bundleDir, std::string stageDir, FtnAddress us, size_t packetBytes,
                             size_t bundleBytes, uint32_t packetSerial, PacketForm form)
    : bundleDir_(std::move(bundleDir)),
      stageDir_(std::move(stageDir)),
      us_(us),
      packetBytes_(packetBytes),
      bundleBytes_(bundleBytes),
      packetSerial_(packetSerial),
      form_(form) {
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    // At least 1 in any case, so maxParallel_ - 1 in startZip() cannot wrap.
    maxParallel_ = cpus > 0 ? static_cast<size_t>(cpus) : 2;
}

InboundWriter::~InboundWriter() {
    // An exception that left the destructor would end the program, so a failed zip is ignored
    // here; finish() reports it.
    try {
        waitForZips(0);
    } catch (...) {}
}

int InboundWriter::addSender(const FtnAddress& address, const std::string& password) {
    Sender s;
    s.address = address;
    s.password = password;
    senders_.push_back(std::move(s));
    return static_cast<int>(senders_.size() - 1);
}

// The size is tested after the whole message is in, so messages are not split and a packet may
// exceed packetBytes_ by part of its last one. A sender number that addSender() did not return
// makes at() throw.
void InboundWriter::add(int sender, const SynthMessage& m, const FtnAddress& destination) {
    Sender& s = senders_.at(static_cast<size_t>(sender));
    PackedMessageHeader h;
    h.origNode = s.address.node;
    h.origNet = s.address.net;
    h.destNode = destination.node;
    h.destNet = destination.net;
    h.attribute = m.attribute;
    appendRaw(s.packet, h);
    appendField(s.packet, m.dateText, 19);
    appendField(s.packet, m.toName, 35);
    appendField(s.packet, m.fromName, 35);
    appendField(s.packet, m.subject, 71);
    s.packet += m.text;
    s.packet.push_back('\0');
    ++totals_.messages;
    if (s.packet.size() >= packetBytes_) closePacket(s);
}

void InboundWriter::closePacket(Sender& s) {
    if (s.packet.empty()) return;
    // Written as the link's own tosser would write it: type 2+ with the packet password.
    NodeRecord node{};
    node.capability = kNodeType2Plus;
    node.packetPwd.set(s.password);
    LinkEntry link;
    link.ownAddress = s.address;
    link.linkAddress = us_;
    link.node = &node;
    // The time comes from the packet count and not from the clock, so each packet gets its own
    // second: the third one has 1700000002.
    PacketHeader h = outboundPacketHeader(link, 1700000000 + static_cast<int64_t>(totals_.packets));
    h.productCodeLow = 0xFE;  // another program's
    h.productCodeHigh = 0;

    char name[32];
    std::snprintf(name, sizeof name, "%08x.pkt", packetSerial_++);
    const std::string path = (form_ == PacketForm::loose ? bundleDir_ : stageDir_) + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(s.packet.data(), static_cast<std::streamsize>(s.packet.size()));
    // Two zero bytes where the next message would start mark the end of the packet.
    out.write("\0\0", 2);
    if (!out.good()) throw std::runtime_error("cannot write " + path);
    const size_t bytes = sizeof h + s.packet.size() + 2;
    ++totals_.packets;
    totals_.packetBytes += bytes;
    s.packet.clear();
    if (form_ == PacketForm::loose) {
        bundleOrder_.push_back(path);  // only for the modification times
        return;
    }
    s.bundleBytes += bytes;
    s.staged.push_back(path);
    if (s.bundleBytes >= bundleBytes_) closeBundle(s);
}

void InboundWriter::closeBundle(Sender& s) {
    if (s.staged.empty()) return;
    if (s.bundleCount >= kNamesPerLink) throw std::runtime_error("more bundles than ARCmail names for one link");
    // The name ends in a day code and one character, 36 per day: bundle 0 takes day 0 and '0',
    // bundle 40 takes day 40 / 36 = 1 and '4'. After 7 days the names would repeat, hence the
    // check above.
    const unsigned k = s.bundleCount++;
    const std::string name = lower(arcmailBaseName(s.address, us_)) + "." +
                             lower(std::string(bundleDayCode(int(k / 36 % 7)))) + kSequenceChars[k % 36];
    const std::string path = bundleDir_ + name;
    startZip(path, s.staged);
    bundleOrder_.push_back(path);
    ++totals_.bundles;
    s.staged.clear();
    s.bundleBytes = 0;
}

void InboundWriter::startZip(const std::string& bundle, const std::vector<std::string>& packets) {
    // Frees one place first, so no more than maxParallel_ zips run at once. With -m, zip deletes
    // the packets once they are in the archive, which empties the stage directory as the run goes
    // on.
    waitForZips(maxParallel_ - 1);
    std::vector<std::string> words{"zip", "-j", "-q", "-m", bundle};
    words.insert(words.end(), packets.begin(), packets.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of words, which must not change until the process is
    // started.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "zip", nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start zip");
    running_.push_back(pid);
}

void InboundWriter::waitForZips(size_t atMostRunning) {
    while (running_.size() > atMostRunning) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) break;
        auto it = std::find(running_.begin(), running_.end(), pid);
        // waitpid(-1) reports any child of the program; one not started here is passed over.
        if (it == running_.end()) continue;
        // Removed before the status is tested, so a failed zip is not waited for again after the
        // throw.
        running_.erase(it);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("zip failed");
    }
}

InboundTotals InboundWriter::finish() {
    for (Sender& s : senders_) {
        // The packet goes first, as closing it stages the file that the last bundle has to
        // include.
        closePacket(s);
        closeBundle(s);
    }
    // The times can only be set once the bundles are complete, as a zip still writing would change
    // them again.
    waitForZips(0);
    // Oldest first in the order they were made, one second apart.
    const time_t start = time(nullptr) - static_cast<time_t>(bundleOrder_.size()) - 60;
    // With 10 files the first is dated 70 seconds back and the last 61, so none lies in the
    // future.
    for (size_t i = 0; i < bundleOrder_.size(); ++i) {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = start + static_cast<time_t>(i);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        if (utimensat(AT_FDCWD, bundleOrder_[i].c_str(), times, 0) != 0)
            throw std::runtime_error("cannot set time of " + bundleOrder_[i]);
    }
    return totals_;
}
