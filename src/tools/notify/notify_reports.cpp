/*
 * Builds the text of one report for one node and hands it over as netmail pages. sendNotifyReport
 * walks the order made by buildAreaOrder, and each area that passes the filters becomes one entry
 * in a ReportPages. Full pages are prepared as temporary files while the text grows; finish()
 * writes the last one, records them all in the journal and then places them. The record buffer of
 * tolvo.ar and the message are shared by the whole run, so each area is finished with before the
 * next is read.
 */
#include "tools/notify/notify_reports.h"

#include <algorithm>
#include <optional>
#include <string>

#include "common/address/aka_lookup.h"
#include "common/message/message_record.h"
#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/text/field_text.h"
#include "common/text/string_printf.h"
#include "config/records/record_file.h"
#include "config/run_context.h"
#include "tools/netmail/tools_netmail.h"
#include "tools/notify/node_settings_text.h"
#include "tools/notify/notify_journal.h"

namespace {

// Keeps the record numbers within the uint16_t entries of the area order.
constexpr size_t kMaxAreas = 8000;
constexpr int kLinesPerPage = 128;
constexpr size_t kTagLength = 50;
constexpr size_t kCommentLength = 50;
constexpr size_t kSysopLength = 35;
// An area status line keeps the comment beside a tag of at most this length.
constexpr size_t kShortTag = 24;

std::string cut(std::string_view text, size_t length) { return std::string(text.substr(0, length)); }

// The node's connection to the area: nothing when it is not among the exports.
std::optional<uint16_t> connection(RecordFile& areas, const FtnAddress& node) {
    // The entries belong to the record last read, so readArea must come first. A result holding 0
    // is a connection without restrictions, which differs from nullopt, no connection at all.
    for (const ExportEntry& entry : areas.exportEntries())
        if (entry.address == node) return entry.flags;
    return std::nullopt;
}

struct ReportTexts {
    const char* subject;
    const char* continuedSubject;
    const char* sentLog;
};

ReportTexts textsOf(NotifyReport report) {
    if (report == NotifyReport::nodeStatus)
        return {"Tolvo node status report", "Tolvo node status report (continued)",
                "Sending node status message to node %s"};
    return {"Tolvo area status report", "Tolvo area status report (continued)",
            "Sending area status message to node %s"};
}

// The messages of one report: its text grows line by line and is written out page by page.
class ReportPages {
public:
    ReportPages(NotifyContext& context, const NodeRecord& node, NotifyReport report)
        : context_(context), node_(node), report_(report), texts_(textsOf(report)), subject_(texts_.subject) {}

    void add(std::string_view text) { text_ += text; }

    // Adds one area and starts a new page when the current one is full. The line that opens a
    // continuation does not lower linesLeft_, which gives that page 129: 300 areas go out as 128,
    // 129 and 43. A heading is written when the mask changes and is repeated at the top of each
    // continuation.
    void areaLine(uint32_t groupMask, const std::string& line) {
        if (linesLeft_ == 0) {
            text_ += "\r*** Listing is continued in the next message ***\r";
            write();
            linesLeft_ = kLinesPerPage;
            // Set after write(), which reads subject_, so the page just closed keeps the subject
            // it began with.
            subject_ = texts_.continuedSubject;
            text_ = "*** Following list is a continuation of the previous message ***\r";
            text_ += groupHeader(groupMask);
        } else {
            --linesLeft_;
            if (!group_ || *group_ != groupMask) text_ += groupHeader(groupMask);
        }
        group_ = groupMask;
        text_ += line;
    }

    // Recorded before the pages take their numbers: a stop after this point leaves the report to be finished.
    void finish() {
        // The last page is written even when no area was listed.
        text_ += '\r';
        write();
        context_.journal.record(node_.node, report_, temps_);
        for (const std::string& temp : temps_) (void)placeToolsNetmail(context_.run, temp);
        logPrintf(LOG_ALWAYS, texts_.sentLog, formatAddress(node_.node).c_str());
    }

private:
    std::string groupHeader(uint32_t groupMask) const {
        // An area in several groups is listed under its lowest one: mask 6 has bits 1 and 2,
        // giving group 1 and, without a configured name, the heading Group B. Mask 0 counts as
        // group 0, since countr_zero would return 32 for it.
        const int group = groupMask ? std::countr_zero(groupMask) : 0;
        const std::string_view name =
            group < kGroupCount ? fieldText(context_.run.config.groupNames[group]) : std::string_view{};
        if (name.empty()) return stringPrintf("\rGroup %c\r\r", 'A' + group);
        return "\r" + std::string(name) + "\r\r";
    }

    void write() {
        const ConfigRecord& cfg = context_.run.config;
        MessageRecord& message = context_.message;
        message.clear();
        const std::string_view sysop = fieldText(cfg.sysopName);
        message.fromName.set(sysop.empty() ? "Tolvo" : sysop);
        const std::string to = cut(node_.sysopName.view(), kSysopLength);
        message.toName.set(to.empty() ? "SysOp" : to);
        message.subject.set(subject_);
        message.text = text_;
        const ToolsNetmailTarget target{node_.useAka - 1, node_.node, node_.capability, node_.outStatus};
        // The counter belongs to the run, not to the report, so two reports do not share a tag. It
        // moves on even when the page cannot be written.
        const std::string tag = std::to_string(++context_.temps);
        if (std::optional<std::string> temp = prepareToolsNetmail(context_.run, message, target, tag))
            temps_.push_back(std::move(*temp));
    }

    NotifyContext& context_;
    const NodeRecord& node_;
    NotifyReport report_;
    ReportTexts texts_;
    std::vector<std::string> temps_;
    std::string subject_;
    std::string text_;
    int linesLeft_ = kLinesPerPage;
    std::optional<uint32_t> group_;
};

void readArea(RecordFile& areas, uint16_t n) {
    if (!areas.readRecord(n)) fatalExit(kExitFileError, "Can't read file tolvo.ar");
}

// Active, not local, and in one of the node's groups.
bool offered(const AreaRecord& area, const NodeRecord& node) {
    return (area.options & kAreaActive) && !(area.options & kAreaLocal) && (area.groupMask & node.groupMask);
}

// Lists just the areas the node is connected to. A locked connection is left out, and read-only
// wins when both restriction flags are set.
void nodeStatus(NotifyContext& context, const NodeRecord& node, ReportPages& pages) {
    const ConfigRecord& cfg = context.run.config;
    const std::string address = formatAddress(node.node);
    pages.add(
        stringPrintf("Following are the options that are set for your system (%s)\r"
                     "and a list of areas that your system is connected to.\r"
                     "Please let the SysOp know, if some of these settings are not correct.\r\r",
                     address.c_str()));
    pages.add(nodeSettingsLines(cfg, node));
    pages.add(
        "\rArea name                                          AKA at this system      Mode\r"
        "-------------------------------------------------- ----------------------- ----\r");
    // The settings and the column titles still go out; only the list stays empty.
    if (cfg.maxExports == 0 || node.node.zone == 0) return;
    for (const uint16_t n : context.areaOrder) {
        readArea(context.areas, n);
        const AreaRecord& area = context.areas.areaRecord();
        const std::optional<uint16_t> flags = connection(context.areas, node.node);
        if (!offered(area, node) || !flags || (*flags & kExportLocked)) continue;
        const char* mode = *flags & kExportReadOnly ? "R/O" : *flags & kExportWriteOnly ? "W/O" : "R/W";
        const std::string aka = akaText(cfg.akaList, area.originAka, AkaFallBack::none);
        pages.areaLine(area.groupMask, stringPrintf("%-50s %-24s%s\r", cut(area.areaName.view(), kTagLength).c_str(),
                                                    aka.c_str(), mode));
    }
}

void areaStatus(NotifyContext& context, const NodeRecord& node, ReportPages& pages) {
    pages.add(
        stringPrintf("Following is a list of echomail areas available to you at this system.\r\r"
                     "* indicates that you (%s) are active for this area.\r"
                     "R indicates that you are read-only for this area.\r"
                     "W indicates that you are write-only for this area.\r",
                     formatAddress(node.node).c_str()));
    for (const uint16_t n : context.areaOrder) {
        readArea(context.areas, n);
        const AreaRecord& area = context.areas.areaRecord();
        const std::optional<uint16_t> flags = connection(context.areas, node.node);
        // Unlike in the node status, an offered area without a connection is listed, with a blank
        // mark; a locked one is hidden altogether.
        if (!offered(area, node) || (flags && (*flags & kExportLocked))) continue;
        const char mark = !flags ? ' ' : *flags & kExportReadOnly ? 'R' : *flags & kExportWriteOnly ? 'W' : '*';
        const std::string tag = cut(area.areaName.view(), kTagLength);
        const std::string comment = cut(area.comment.view(), kCommentLength);
        // Both forms put 28 characters before the comment: mark 1, space 1, tag 24 and two spaces,
        // or 28 blanks on a line of its own. The two-line form still counts as one line of the
        // page.
        pages.areaLine(area.groupMask, tag.size() <= kShortTag
                                           ? stringPrintf("%c %-24s  %s\r", mark, tag.c_str(), comment.c_str())
                                           : stringPrintf("%c %s\r%28s%s\r", mark, tag.c_str(), "", comment.c_str()));
    }
}

}  // namespace

bool buildAreaOrder(RecordFile& areas, std::vector<uint16_t>& order) {
    struct Indexed {
        uint16_t record;
        int32_t groupMask;
    };
    std::vector<Indexed> index;
    const size_t count = std::min<size_t>(areas.recordCount(), kMaxAreas);
    index.reserve(count);
    for (size_t n = 0; n < count; ++n) {
        if (!areas.readRecord(n)) return false;
        index.push_back({static_cast<uint16_t>(n), static_cast<int32_t>(areas.areaRecord().groupMask)});
    }
    // The signed comparison puts a mask with bit 31 set ahead of mask 1. Equal masks end up side
    // by side, so areaLine writes one heading for them.
    std::stable_sort(index.begin(), index.end(),
                     [](const Indexed& a, const Indexed& b) { return a.groupMask < b.groupMask; });
    order.clear();
    for (const Indexed& entry : index) order.push_back(entry.record);
    return true;
}

void sendNotifyReport(NotifyContext& context, const NodeRecord& node, NotifyReport report) {
    // Sends whenever it is called: whether the journal already holds this report is not asked
    // here. pages keeps references to context and node, which must outlive it.
    ReportPages pages(context, node, report);
    if (report == NotifyReport::nodeStatus)
        nodeStatus(context, node, pages);
    else
        areaStatus(context, node, pages);
    pages.finish();
}
