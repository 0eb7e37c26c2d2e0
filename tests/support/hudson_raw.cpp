/*
 * Writes Hudson message bases byte by byte and reads them back the same way, to check that their
 * files agree. Entry i of msghdr, msgidx and msgtoidx belongs to the same message, with 187, 3 and
 * 36 bytes each, and a header points to its text as a run of 256-byte records in msgtxt. The
 * checks build on each other: the lengths are compared first, then the index entries with the
 * headers, and last the text and the counts in msginfo.
 */
#include "support/hudson_raw.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

// A length byte, the text, then zeros up to width: "Hi" in 6 bytes is 2, 'H', 'i', 0, 0, 0. The
// text may have at most width - 1 characters; a longer one would lengthen the result and shift all
// that follows in the header.
std::string field(std::string_view text, size_t width) {
    std::string f(width, '\0');
    f[0] = static_cast<char>(text.size());
    f.replace(1, text.size(), text);
    return f;
}

void put16(std::string& bytes, size_t at, int value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
// Low byte first. The bytes go through uint8_t so that a low byte above 7F does not spread its
// sign; FF FF gives -1, the number of a deleted index entry.
int s16(const std::string& bytes, size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}
std::string lengthText(const std::string& bytes, size_t at) {
    return bytes.substr(at + 1, static_cast<uint8_t>(bytes[at]));
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void spill(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

// The start record at offset 8 stays 0 here, as do the two numbers at 2 and 4 that are read back
// as prev and next; writeRawHudsonBase fills in the start.
std::string rawHudsonHeader(const RawHudsonMessage& m) {
    std::string h(187, '\0');
    put16(h, 0, m.number);
    put16(h, 10, m.numRecs);
    h[24] = static_cast<char>(m.attr);
    h[26] = static_cast<char>(m.board);
    h.replace(27, 6, field(m.time, 6));
    h.replace(33, 9, field(m.date, 9));
    h.replace(42, 36, field(m.to, 36));
    h.replace(78, 36, field("Sender", 36));
    h.replace(114, 73, field(m.subject, 73));
    return h;
}

void writeRawHudsonBase(const std::string& dir, const std::vector<RawHudsonMessage>& messages, const std::string& ext) {
    std::string hdr, idx, toidx, info(406, '\0');
    int records = 0, low = 0, high = 0, total = 0;
    for (const RawHudsonMessage& m : messages) {
        std::string h = rawHudsonHeader(m);
        // The start is the sum of the record counts before it: messages of 1, 2 and 1 records
        // start at 0, 1 and 3, and msgtxt gets 4 * 256 bytes.
        put16(h, 8, records);
        records += m.numRecs;
        hdr += h;
        const bool deleted = (m.attr & 0x01) != 0;
        std::string ix(3, '\0');
        put16(ix, 0, deleted ? -1 : m.number);
        ix[2] = static_cast<char>(m.board);
        idx += ix;
        toidx += field(deleted ? "* Deleted *" : m.to, 36);
        if (deleted) continue;
        ++total;
        if (low == 0 || m.number < low) low = m.number;
        if (m.number > high) high = m.number;
        if (m.board < 1 || m.board > 200) continue;  // msginfo counts only the boards it has
        // The board counts follow three 16-bit numbers: board 1 is at 6 and board 200 at 404,
        // which ends the 406 bytes.
        const size_t at = 6 + 2 * static_cast<size_t>(m.board - 1);
        put16(info, at, s16(info, at) + 1);
    }
    put16(info, 0, low);
    put16(info, 2, high);
    put16(info, 4, total);
    spill(dir + "/msghdr" + ext, hdr);
    spill(dir + "/msgidx" + ext, idx);
    spill(dir + "/msgtoidx" + ext, toidx);
    spill(dir + "/msgtxt" + ext, std::string(256 * static_cast<size_t>(records), 'x'));
    spill(dir + "/msginfo" + ext, info);
}

std::ostream& operator<<(std::ostream& out, const SeenHudsonRecord& s) {
    return out << "#" << s.number << " b" << s.board << " '" << s.subject << "' prev " << s.prev << " next " << s.next
               << " idx " << s.indexNumber << "/" << s.indexBoard << " to '" << s.toIndex << "'";
}

std::vector<SeenHudsonRecord> readRawHudsonBase(const std::string& dir, bool& inStep, const std::string& ext) {
    const std::string hdr = slurp(dir + "/msghdr" + ext);
    const std::string idx = slurp(dir + "/msgidx" + ext);
    const std::string to = slurp(dir + "/msgtoidx" + ext);
    // Multiplied crosswise to compare record counts without dividing, which would hide a partial
    // entry. Two records are 374, 6 and 72 bytes: 6 * 187 equals 374 * 3, and 72 * 187 equals 374
    // * 36.
    inStep = hdr.size() % 187 == 0 && idx.size() * 187 == hdr.size() * 3 && to.size() * 187 == hdr.size() * 36;
    std::vector<SeenHudsonRecord> all;
    for (size_t i = 0; (i + 1) * 187 <= hdr.size() && (i + 1) * 36 <= to.size() && (i + 1) * 3 <= idx.size(); ++i) {
        const size_t at = i * 187;
        all.push_back({s16(hdr, at), static_cast<uint8_t>(hdr[at + 26]), lengthText(hdr, at + 114), s16(hdr, at + 2),
                       s16(hdr, at + 4), s16(idx, i * 3), static_cast<uint8_t>(idx[i * 3 + 2]),
                       lengthText(to, i * 36)});
    }
    return all;
}

bool hudsonIndexesMatch(const std::string& dir) {
    bool inStep = false;
    const std::vector<SeenHudsonRecord> records = readRawHudsonBase(dir, inStep);
    if (!inStep) return false;
    const std::string hdr = slurp(dir + "/msghdr.bbs");
    for (size_t i = 0; i < records.size(); ++i) {
        const SeenHudsonRecord& r = records[i];
        const uint8_t attr = static_cast<uint8_t>(hdr[i * 187 + 24]);
        const bool deleted = (attr & 0x01) != 0;
        const std::string whoTo = lengthText(hdr, i * 187 + 42);
        if (r.indexBoard != r.board || r.indexNumber != (deleted ? -1 : r.number)) return false;
        // The received mark is accepted on any message that is not deleted, whatever its
        // attributes say; otherwise the entry must repeat the header's name.
        if (r.toIndex != (deleted ? "* Deleted *" : r.toIndex == "* Received *" ? r.toIndex : whoTo)) return false;
    }
    return true;
}

std::string hudsonBaseFault(const std::string& dir) {
    // Must come first: it ensures that msghdr holds whole 187-byte headers, which the loop below
    // relies on.
    if (!hudsonIndexesMatch(dir)) return "msghdr, msgidx and msgtoidx disagree";
    const std::string hdr = slurp(dir + "/msghdr.bbs");
    const std::string info = slurp(dir + "/msginfo.bbs");
    const size_t text = slurp(dir + "/msgtxt.bbs").size();
    if (text % 256 != 0) return "msgtxt ends inside a record";
    if (info.size() < 406 && !(info.empty() && hdr.empty())) return "msginfo is short";
    int low = 0, high = 0, total = 0;
    int boards[200] = {};
    size_t textEnd = 0;
    for (size_t at = 0; at < hdr.size(); at += 187) {
        // Both values are taken as unsigned, so a start record of 40000 does not turn negative.
        const size_t end =
            static_cast<size_t>(static_cast<uint16_t>(s16(hdr, at + 8))) + static_cast<uint16_t>(s16(hdr, at + 10));
        if (end * 256 > text) return "a header's text is past the end of msgtxt";
        textEnd = std::max(textEnd, end);
        const int number = s16(hdr, at);
        // Deleted messages count for the highest number but not for the lowest or the total: 5
        // active and 9 deleted give 5, 9 and 1.
        if (number > high) high = number;
        if ((hdr[at + 24] & 0x01) != 0) continue;
        ++total;
        if (low == 0 || number < low) low = number;
        const int board = static_cast<uint8_t>(hdr[at + 26]);
        if (board >= 1 && board <= 200) ++boards[board - 1];
    }
    if (textEnd * 256 != text) return "msgtxt has records no header uses";
    // Only an empty base gets here without msginfo, so there are no counts to compare.
    if (info.empty()) return "";
    if (s16(info, 0) != low || s16(info, 2) != high || s16(info, 4) != total) return "msginfo's numbers are wrong";
    for (int b = 0; b < 200; ++b)
        if (s16(info, 6 + 2 * static_cast<size_t>(b)) != boards[b]) return "msginfo's board counts are wrong";
    return "";
}
