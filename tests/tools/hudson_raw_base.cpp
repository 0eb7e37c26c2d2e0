/*
 * Builds small Hudson message bases for tests and reads them back as plain records. The writer
 * turns each sample into a header, index entries and text records that share one position, fills
 * the msginfo totals on the way, and writes the five files at the end. The reader loads whatever
 * bytes are there and keeps each file's size beside the parsed records. The fault check then works
 * on that loaded copy alone, recounting from the headers and comparing the result with the index
 * files and msginfo.
 */
#include "hudson_raw_base.h"

#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <numeric>

namespace {

// Stores text as a length byte followed by the characters, zero filled behind them. Longer text is
// cut to size - 1: a six-byte field given "10:00" holds 5 and those five characters. The size must
// be at least 1.
void put(uint8_t* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    const size_t n = std::min(text.size(), size - 1);
    field[0] = static_cast<uint8_t>(n);
    std::memcpy(field + 1, text.data(), n);
}

template <typename T>
void writeAll(const std::string& path, const std::vector<T>& records) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size() * sizeof(T)));
}

// A file that cannot be opened reads as an empty string, so it shows up later as zero bytes and no
// records.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename T>
std::vector<T> records(const std::string& bytes) {
    // The division drops an incomplete record at the end; rawHudsonFaults finds it through the
    // byte sizes kept in RawHudson.
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

}  // namespace

void writeRawHudson(const std::string& dir, const std::vector<HudsonSample>& messages) {
    std::vector<HudsonHeader> headers;
    std::vector<HudsonIndex> index;
    std::vector<HudsonToIndex> toIndex;
    std::vector<HudsonTextRecord> text;
    HudsonInfo info{};
    int16_t next = 0;
    for (const HudsonSample& m : messages) {
        HudsonHeader h{};
        // A sample's own number also moves the sequence: numbers 0, 7, 0 give 1, 7, 8.
        h.msgNum = m.number ? m.number : static_cast<int16_t>(next + 1);
        next = h.msgNum;
        h.startRec = static_cast<uint16_t>(text.size());
        // One character more than kHudsonTextRecordChars makes two records, the second of length
        // 1. Empty text makes none, so numRecs becomes 0.
        for (size_t at = 0; at < m.text.size(); at += kHudsonTextRecordChars) {
            HudsonTextRecord& r = text.emplace_back();
            std::memset(&r, 0, sizeof r);
            const size_t n = std::min<size_t>(kHudsonTextRecordChars, m.text.size() - at);
            r.length = static_cast<uint8_t>(n);
            std::memcpy(r.text, m.text.data() + at, n);
        }
        // Counted before the overrides below, because it needs the real startRec.
        h.numRecs = static_cast<uint16_t>(text.size() - h.startRec);
        if (m.startRec >= 0) h.startRec = static_cast<uint16_t>(m.startRec);
        if (m.numRecs >= 0) h.numRecs = static_cast<uint16_t>(m.numRecs);
        h.msgAttr = m.attribute;
        h.board = m.board;
        put(h.postTime, sizeof h.postTime, m.time);
        put(h.postDate, sizeof h.postDate, m.date);
        put(h.whoTo, sizeof h.whoTo, m.to);
        put(h.whoFrom, sizeof h.whoFrom, "Sender");
        put(h.subject, sizeof h.subject, m.subject);
        headers.push_back(h);
        const bool deleted = m.attribute & kHudsonDeleted;
        // A deleted message keeps its entry, with number -1, so that entry n still belongs to
        // header n.
        index.push_back({deleted ? int16_t{-1} : h.msgNum, h.board});
        HudsonToIndex& to = toIndex.emplace_back();
        put(to.whoTo, sizeof to.whoTo, deleted ? "* Deleted *" : m.to);
        // Messages on other boards are still written but not counted; the test also keeps the
        // array index in range.
        if (!deleted && h.board >= 1 && h.board <= kHudsonBoards) {
            ++info.activeMsgs[h.board - 1];
            // lowMsg starts at 0, so the first counted message must set it, before totalMsgs goes
            // up. Numbers 5, 3, 9 leave low 3 and high 9.
            if (info.totalMsgs == 0 || static_cast<uint16_t>(h.msgNum) < info.lowMsg) info.lowMsg = h.msgNum;
            info.highMsg = std::max<uint16_t>(info.highMsg, h.msgNum);
            ++info.totalMsgs;
        }
    }
    writeAll(dir + "msghdr.bbs", headers);
    writeAll(dir + "msgidx.bbs", index);
    writeAll(dir + "msgtoidx.bbs", toIndex);
    writeAll(dir + "msgtxt.bbs", text);
    writeAll(dir + "msginfo.bbs", std::vector<HudsonInfo>{info});
}

RawHudson readRawHudson(const std::string& dir) {
    RawHudson base;
    const std::string h = slurp(dir + "msghdr.bbs"), i = slurp(dir + "msgidx.bbs"), t = slurp(dir + "msgtoidx.bbs"),
                      x = slurp(dir + "msgtxt.bbs"), n = slurp(dir + "msginfo.bbs");
    base.headerBytes = h.size();
    base.indexBytes = i.size();
    base.toIndexBytes = t.size();
    base.textBytes = x.size();
    base.infoBytes = n.size();
    base.headers = records<HudsonHeader>(h);
    base.index = records<HudsonIndex>(i);
    base.toIndex = records<HudsonToIndex>(t);
    base.text = records<HudsonTextRecord>(x);
    // With a short msginfo.bbs, info stays all zero.
    if (n.size() >= sizeof base.info) std::memcpy(&base.info, n.data(), sizeof base.info);
    return base;
}

std::string rawText(const RawHudson& base, const HudsonHeader& header) {
    std::string text;
    // Stops at the last record present, so a damaged header yields only the text that exists.
    for (size_t r = header.startRec; r < size_t{header.startRec} + header.numRecs && r < base.text.size(); ++r)
        text.append(base.text[r].text, base.text[r].length);
    return text;
}

std::string rawSubject(const HudsonHeader& header) {
    // The cap limits what a damaged length byte can claim.
    return std::string(reinterpret_cast<const char*>(header.subject + 1), std::min<size_t>(header.subject[0], 72));
}

std::string rawHudsonFaults(const RawHudson& base) {
    std::string faults;
    const auto fault = [&faults](const std::string& text) { faults += text + "\n"; };
    if (base.headerBytes % sizeof(HudsonHeader)) fault("msghdr.bbs is no whole number of headers");
    // The remainder is tested too, since stray bytes at the end do not change the record count.
    if (base.index.size() != base.headers.size() || base.indexBytes % sizeof(HudsonIndex))
        fault("msgidx.bbs does not match msghdr.bbs");
    if (base.toIndex.size() != base.headers.size() || base.toIndexBytes % sizeof(HudsonToIndex))
        fault("msgtoidx.bbs does not match msghdr.bbs");
    if (base.textBytes % sizeof(HudsonTextRecord)) fault("msgtxt.bbs is no whole number of records");
    if (base.infoBytes != sizeof(HudsonInfo)) fault("msginfo.bbs has the wrong size");
    HudsonInfo counted{};
    for (size_t n = 0; n < base.headers.size(); ++n) {
        const HudsonHeader& h = base.headers[n];
        const bool deleted = h.msgAttr & kHudsonDeleted;
        if (n < base.index.size()) {
            const HudsonIndex& i = base.index[n];
            if (i.board != h.board || i.msgNum != (deleted ? -1 : h.msgNum))
                fault("msgidx.bbs entry " + std::to_string(n) + " does not match its header");
        }
        // Deleted messages need a matching index entry, but their text range is not checked and
        // they are not counted.
        if (deleted) continue;
        // With 10 text records, start 8 and count 2 passes, while count 3 is a fault.
        if (size_t{h.startRec} + h.numRecs > base.text.size())
            fault("header " + std::to_string(n) + " points past msgtxt.bbs");
        // The same board rule as in writeRawHudson, so both sides count alike.
        if (h.board < 1 || h.board > kHudsonBoards) continue;
        ++counted.activeMsgs[h.board - 1];
        ++counted.totalMsgs;
    }
    if (counted.totalMsgs != base.info.totalMsgs) fault("msginfo.bbs counts the wrong number of messages");
    if (std::memcmp(counted.activeMsgs, base.info.activeMsgs, sizeof counted.activeMsgs) != 0)
        fault("msginfo.bbs has wrong board counts");
    return faults;
}

std::string hudsonDateDaysAgo(int days) {
    // Steps back in units of 86400 seconds, then takes the date in the local time zone.
    const std::time_t t = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%m-%d-%y", &tm);
    return text;
}
