/*
 * Turns the counters of a toss into a fixed-width text report and appends it, or a plain list of
 * area tags, to a file. formatTossSummary builds the report in one string: a dated heading, the
 * area table, then the received and sent tables, which are left out when no row has anything to
 * show. Both write functions finish their text before appendToFile opens the file. The counts are
 * printed as the caller filled them in; just the message total and the row count are worked out
 * here.
 */
#include "tosser/toss/toss_summary.h"

#include <cstdio>
#include <ctime>

#include "common/run/logging.h"
#include "common/text/string_printf.h"
#include "platform/file_handle.h"

namespace {

constexpr const char* kWeekDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kAreaRule = "-----  --------------------------------------------------  -----  -----\n";

bool anyCount(const SummaryLink& link) { return link.received != 0 || link.dups != 0 || link.secViolations != 0; }

void appendAreas(std::string& out, const TossSummary& s) {
    out += "Board  Area name                                           #Msgs  Dupes\n";
    out += kAreaRule;
    unsigned rows = 0;
    // Bad messages take a row of their own and count in the total at the foot: with two areas and
    // badTotal 3 the foot shows 3 rows.
    if (s.badTotal != 0) {
        appendPrintf(out, "%5u  Bad messages                                        %5u\n", s.badBoard, s.badTotal);
        ++rows;
    }
    for (const SummaryArea& area : s.areas) {
        if (area.base == SummaryArea::Base::hudson)
            appendPrintf(out, "%5u  %-50s  %5u  %5u\n", area.board, area.tag.c_str(), area.messages, area.dups);
        else
            appendPrintf(out, "%5s  %-50s  %5u  %5u\n", area.base == SummaryArea::Base::jam ? "JAM" : "None",
                         area.tag.c_str(), area.messages, area.dups);
        ++rows;
    }
    out += kAreaRule;
    // The message total adds the bad messages to the echo total, so 40 and 2 print as 42, while
    // the duplicates come straight from dupTotal and are not summed from the rows.
    appendPrintf(out, "%5u                                                      %5u  %5u\n", rows,
                 unsigned{s.echoTotal} + s.badTotal, s.dupTotal);
}

void appendReceived(std::string& out, const TossSummary& s) {
    bool headed = false;
    // The first row to be printed writes the heading. The row for senders outside the export list
    // shares the flag, since it may be the only row.
    auto head = [&] {
        if (!headed)
            out += "\nReceived from node        #Msgs  Dupes  Sec V\n------------------------  -----  -----  -----\n";
        headed = true;
    };
    for (const SummaryLink& link : s.links) {
        if (!anyCount(link)) continue;
        head();
        appendPrintf(out, "%-24s  %5u  %5u  %5u\n", link.address.c_str(), link.received, link.dups, link.secViolations);
    }
    const SummaryLink& other = s.notInExportList;
    if (anyCount(other)) {
        head();
        appendPrintf(out, "Not in export list        %5u  %5u  %5u\n", other.received, other.dups, other.secViolations);
    }
}

void appendSent(std::string& out, const TossSummary& s) {
    bool headed = false;
    for (const SummaryLink& link : s.links) {
        if (link.sent == 0) continue;
        if (!headed) out += "\nSent to node              #Msgs\n------------------------  -----\n";
        headed = true;
        appendPrintf(out, "%-24s  %5u\n", link.address.c_str(), link.sent);
    }
}

bool appendToFile(const std::string& path, const std::string& text) {
    File file;
    if (!file.open(path, kOpenWrite | kOpenCreate | kOpenAppend)) return false;
    const bool written = file.writeFully(text.data(), text.size());
    // close() stands first so that it also runs after a failed write, and an error it reports
    // makes the whole append fail.
    return file.close() && written;
}

}  // namespace

std::string formatTossSummary(const TossSummary& s) {
    std::tm start{};
    const std::time_t t = static_cast<std::time_t>(s.startTime);
    localtime_r(&t, &start);
    std::string out;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01. The time is local
    // time.
    appendPrintf(out, "\n----------  %s %4u-%02u-%02u %02u:%02u:%02u, %s - Toss Summary\n\n",
                 kWeekDayNames[start.tm_wday % 7], static_cast<unsigned>(start.tm_year + 1900),
                 static_cast<unsigned>(start.tm_mon + 1), static_cast<unsigned>(start.tm_mday),
                 static_cast<unsigned>(start.tm_hour), static_cast<unsigned>(start.tm_min),
                 static_cast<unsigned>(start.tm_sec), s.version.c_str());
    appendAreas(out, s);
    appendReceived(out, s);
    appendSent(out, s);
    out += "\n";
    return out;
}

bool writeTossSummary(const std::string& path, const TossSummary& summary) {
    logMessage("Writing toss summary", LOG_ALWAYS);
    return appendToFile(path, formatTossSummary(summary));
}

bool writeTossedAreasList(const std::string& path, const std::vector<SummaryArea>& areas) {
    std::string text;
    for (const SummaryArea& area : areas) text += area.tag + "\r\n";
    return appendToFile(path, text);
}
