#pragma once
// tolvo.scj in the system directory: what a Scan has put into its outbound packets. For each exported message a
// record of the lengths of the packets it went into and of the message it came from, written before the message
// is marked sent; the file goes when every packet is handed over. A run that finds it (the Scan was killed) cuts
// the packets back to the last message that was marked sent, ends them and queues them for bundling, and gives
// the netmail of a message marked sent its final name: nothing marked sent is lost, and nothing left unmarked,
// which the next Scan exports again, goes twice.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "config/run_journals.h"

#include "platform/file_handle.h"
#include "transport/packets/outbound_packets.h"

struct CommandRun;
struct NetmailDirectory;

// The message a record is for: number in the JAM base at basePath, or (empty basePath) the Hudson header record.
struct ScanSource {
    uint32_t number = 0;
    std::string basePath;
};

class ScanJournal {
public:
    explicit ScanJournal(std::string path, int64_t runStart) : path_(std::move(path)), runStart_(runStart) {}

    // Before the first packet: a packet a killed run leaves is then known as this run's.
    [[nodiscard]] bool begin();
    // Before the message is marked sent: the packets written since the last commit (flushed first), or the
    // temporary netmail written for it.
    [[nodiscard]] bool record(PacketOutput& out, const ScanSource& source);
    [[nodiscard]] bool recordNetmail(const NetmailDirectory& netmail, const ScanSource& source);
    // Every packet is handed over: the file goes.
    [[nodiscard]] bool clear();

private:
    [[nodiscard]] bool append(std::string text, const ScanSource& source);

    std::string path_;
    int64_t runStart_ = 0;
    File file_;
};

std::string scanJournalPath(const std::string& systemDir);

// Finishes what a killed Scan left (see above). Ends the program (exit code 1) when that fails, leaving the file
// for the next try.
void recoverScanJournal(CommandRun& command);
