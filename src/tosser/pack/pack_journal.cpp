/*
 * Turns the record of one packing step into text and back. The text holds a line for each packet,
 * then a line for each message, then an end line that tells a whole journal from a cut one. The
 * decoder scans the very fields the encoder prints, in the same order, so the two must change
 * together.
 */
#include "tosser/pack/pack_journal.h"

#include <cinttypes>
#include <cstdio>

#include "common/text/string_printf.h"
#include "transport/packets/outbound_packets.h"

namespace {

constexpr std::string_view kEndLine = "END";

// The views point into the caller's text, which must outlive them. An empty text and a torn one
// both give an empty list.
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
    // The path goes last because it may hold spaces: the decoder takes the rest of the line after
    // the sixth field.
    for (const PackedMessageMark& m : journal.messages)
        text += stringPrintf("M %c %u %" PRIu64 " %" PRId64 " %" PRId64 " %" PRId64 " ", static_cast<char>(m.action),
                             static_cast<unsigned>(m.attributes), m.identity.inode, m.identity.changeSeconds,
                             m.identity.changeNanoseconds, m.identity.size) +
                m.path + "\n";
    text += std::string(kEndLine) + "\n";
    return text;
}

bool decodePackJournal(std::string_view text, PackJournal& journal) {
    // The result is cleared first and filled as lines are read, so after a false return it may
    // hold a part of the entries.
    journal = {};
    const std::vector<std::string_view> all = lines(text);
    if (all.empty() || all.back() != kEndLine) return false;
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        const std::string line(all[i]);
        if (line.starts_with("P ")) {
            journal.packets.push_back(line.substr(2));
            continue;
        }
        PackedMessageMark m;
        char action = 0;
        unsigned attributes = 0;
        int used = 0;
        // %n is not counted in the result, so a full match gives 6. For "M S 257 10 20 30 40
        // /n/1.msg" used becomes 20, where the path starts.
        if (std::sscanf(line.c_str(), "M %c %u %" SCNu64 " %" SCNd64 " %" SCNd64 " %" SCNd64 " %n", &action,
                        &attributes, &m.identity.inode, &m.identity.changeSeconds, &m.identity.changeNanoseconds,
                        &m.identity.size, &used) != 6 ||
            used == 0 || (action != 'S' && action != 'D'))
            return false;
        m.action = static_cast<SentAction>(action);
        m.attributes = static_cast<uint16_t>(attributes);
        m.path = line.substr(static_cast<size_t>(used));
        journal.messages.push_back(std::move(m));
    }
    return true;
}

std::string committedPacketName(std::string_view closedPath) { return packetRetryName(closedPath); }
