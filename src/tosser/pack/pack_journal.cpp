/*
 * Turns the record of one packing step into text and back: a "P " line per packet, one line per
 * message mark, then END. Decoding demands that each line is terminated and that END comes last,
 * so a half-written journal is refused as a whole.
 */
#include "tosser/pack/pack_journal.h"

#include "transport/packets/outbound_packets.h"

namespace {

constexpr std::string_view kEndLine = "END";

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) return {};  // torn: the last line has no end
        out.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return out;
}

}  // namespace

std::string encodePackJournal(const PackJournal& journal) {
    std::string text;
    for (const std::string& packet : journal.packets) text += "P " + packet + "\n";
    for (const MsgFileMark& m : journal.messages) text += encodeMsgFileMark(m) + "\n";
    text += std::string(kEndLine) + "\n";
    return text;
}

bool decodePackJournal(std::string_view text, PackJournal& journal) {
    journal = {};
    const std::vector<std::string_view> all = lines(text);
    // Empty or torn text yields no lines and fails here. END alone is valid and gives an empty
    // journal.
    if (all.empty() || all.back() != kEndLine) return false;
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        const std::string line(all[i]);
        // Tested before the marks, so an encoded mark must not begin with "P ".
        if (line.starts_with("P ")) {
            journal.packets.push_back(line.substr(2));
            continue;
        }
        MsgFileMark m;
        // Packets and marks read so far stay in journal, so the caller must not use it after
        // false.
        if (!decodeMsgFileMark(line, m)) return false;
        journal.messages.push_back(std::move(m));
    }
    return true;
}

std::string committedPacketName(std::string_view closedPath) { return packetRetryName(closedPath); }
