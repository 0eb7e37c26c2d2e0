/*
 * Turns requests for areas that only an uplink has into new areas and netmails. chooseUplinks must
 * run first: it stores an uplink's index in the connect entries that one offers, as long as the
 * area table has room. forwardToUplinks then goes through the uplinks, adds a record to the area
 * image for each tag marked for them, and writes a request to the uplink and a notice to the
 * SysOp. AreasMade carries the boards and JAM bases already given out from one call to the next.
 */
#include "tosser/uplinks/uplink_forward.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "common/address/aka_lookup.h"
#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/text/base_name.h"
#include "common/text/field_text.h"
#include "common/text/string_printf.h"
#include "common/text/text_compare.h"
#include "config/config_options.h"
#include "config/records/record_file.h"
#include "msgbase/msg/netmail_dir.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "tosser/area_requests/area_file_image.h"
#include "tosser/run/command_run.h"
#include "tosser/uplinks/uplink_request.h"
#include "tosser/uplinks/uplink_search.h"

namespace {

constexpr uint16_t kHighestNewBoard = 200;

// Record 0 of tolvo.ard, or zeros when there is none.
std::vector<uint8_t> newAreaRecord(const RunContext& run, size_t recordSize) {
    std::vector<uint8_t> record(recordSize, 0);
    if (!isRegularFile(joinPath(run.systemDir, "tolvo.ard"))) return record;
    RecordFile defaults;
    RecordFileOptions options;
    options.maxExports = run.config.maxExports;
    if (defaults.openRecordFile(run.systemDir, RecordFileKind::areaDefaults, options) != RecordFileStatus::ok ||
        defaults.recordCount() == 0 || !defaults.readRecord(0))
        return record;
    const auto bytes = defaults.recordBuffer();
    std::memcpy(record.data(), bytes.data(), std::min(kAreaFixedSize, bytes.size()));
    return record;
}

bool boardUsed(uint16_t board, const AreaTable& table, const AreaFileImage& areas, const AreasMade& made) {
    if (made.boards.count(board) != 0) return true;
    for (const AreaEntry& a : table.areas)
        if (a.board == board) return true;
    for (size_t i = 0; i < areas.count(); ++i)
        if (areas.area(i).board == board) return true;
    return false;
}

// The search starts behind the run's area count, not at 1.
uint16_t freeBoard(const AreaTable& table, const AreaFileImage& areas, const AreasMade& made) {
    // With 12 areas in the run's table, board 13 is the first one tried. From 200 areas on the
    // loop body does not run and the result is 0, which means no board.
    for (size_t b = table.areas.size() + 1; b <= kHighestNewBoard; ++b)
        if (!boardUsed(static_cast<uint16_t>(b), table, areas, made)) return static_cast<uint16_t>(b);
    return 0;
}

// A JAM base no area of the run's table, of tolvo.ar or made in this run has.
std::string freeJamBase(const std::string& prefix, const std::string& tag, const AreaTable& table,
                        const AreaFileImage& areas, const AreasMade& made) {
    // The lambda presents the three lists as one numbered sequence that ends with nullopt. With 3
    // areas in the table and 2 in the image, n = 4 becomes 1 and gives the image's second area,
    // and n = 5 becomes 0 and gives the first base in made.
    return baseNameFromTag(prefix, tag, [&](size_t n) -> std::optional<std::string_view> {
        if (n < table.areas.size()) return table.areas[n].jamPath;
        n -= table.areas.size();
        if (n < areas.count()) return areas.area(n).jamBase.view();
        n -= areas.count();
        if (n < made.jamBases.size()) return made.jamBases[n];
        return std::nullopt;
    });
}

// Temporary, so that it goes out with the answer to the request that asked for the area (and once).
void writeNotice(CommandRun& command, MessageRecord& message) {
    if (writeLocalMsg(command.netmail, message, MsgTarget::netmail, MsgWriteMode::temporary,
                      command.run.newMsgIdSerial()) < 0)
        logAreaMgr("AreaMgr: Can't write the request to the uplink");
}

}  // namespace

size_t chooseUplinks(const CommandRun& command, RequestList& list, const NodeRecord& node, const AreaFileImage& areas) {
    if (!(node.options & kNodeForwardRequests)) return 0;
    // Room is counted down here because the areas are inserted only later, by forwardToUplinks.
    // With two places left and three offered tags, the first two get an uplink, the third becomes
    // areaLimit and the result is 1.
    size_t room = areas.count() < kMaxAreas ? kMaxAreas - areas.count() : 0;
    size_t overLimit = 0;
    for (AreaRequest& e : list.entries()) {
        if (e.type != RequestResult::connect || e.tag == kUnknownAreaTag) continue;
        const int u = findUplinkForArea(command.run.config, command.run.systemDir, e.tag, node).index;
        // Checked before the room, so a tag that no uplink offers stays a connect and does not
        // count as over the limit.
        if (u < 0) continue;
        if (room == 0) {
            e.type = RequestResult::areaLimit;
            ++overLimit;
            continue;
        }
        --room;
        e.uplink = static_cast<uint8_t>(u);
    }
    return overLimit;
}

unsigned forwardToUplinks(CommandRun& command, const RequestList& list, const NodeRecord& node, AreaFileImage& areas,
                          AreasMade& made) {
    RunContext& run = command.run;
    const ConfigRecord& cfg = run.config;
    unsigned created = 0;
    for (int u = 0; u < kUplinkCount; ++u) {
        const UplinkEntry& uplink = cfg.uplinks[u];
        if (uplink.uplink.zone == 0) continue;
        std::vector<std::string> tags;
        for (const AreaRequest& e : list.entries())
            if (e.type == RequestResult::connect && e.uplink == u) tags.push_back(e.tag);
        if (tags.empty()) continue;

        for (const std::string& tag : tags) {
            std::vector<uint8_t> bytes = newAreaRecord(run, areas.recordSize());
            AreaRecord& area = areaRecordIn(bytes);
            // Taken before board is overwritten: in the defaults the low byte selects the kind of
            // message base, not a board number. Without defaults it is 0.
            const uint16_t boardType = area.board & 0xFF;
            area.areaName.set(tag);
            // The search is repeated to get the description, which chooseUplinks did not keep.
            // Unconditional and BCL matches have none, so the comment then names the uplink.
            const std::string description = findUplinkForArea(cfg, run.systemDir, tag, node).description;
            area.comment.set(description.empty() ? "Requested from " + formatAddress(uplink.uplink) : description);
            area.options |= kAreaActive | kAreaAreaFix;
            area.originAka = uplink.originAka;
            if (boardType == kDefaultBoardHudson) {
                area.jamBase.set("");
                area.board = freeBoard(command.areas, areas, made);
                if (area.board) made.boards.insert(area.board);
            } else if (boardType == kDefaultBoardJam) {
                area.board = 0;
                const std::string base = freeJamBase(std::string(area.jamBase.view()), tag, command.areas, areas, made);
                made.jamBases.push_back(base);
                area.jamBase.set(base);
            } else {
                area.board = 0;
                area.jamBase.set("");
            }
            const uint32_t common = uplink.authGroups & node.groupMask;
            // Keeps the lowest group bit that the uplink and the node share: 12 (binary 1100) and
            // its two's complement (ending in 0100) have only 4 in common. Without a shared group
            // the area gets 1.
            area.groupMask = common ? (common & (~common + 1)) : 1u;
            std::span<ExportEntry> exports = exportEntriesIn(bytes, areas.maxExports());
            std::fill(exports.begin(), exports.end(), ExportEntry{});
            const bool nodeFirst = compareAddress(node.node, uplink.uplink) < 0;
            exports[0] = ExportEntry{nodeFirst ? node.node : uplink.uplink, 0};
            exports[1] = ExportEntry{nodeFirst ? uplink.uplink : node.node, 0};

            // Names are compared byte by byte and the record goes before the first one not less
            // than the tag, which keeps a sorted image sorted.
            size_t at = 0;
            while (at < areas.count() && std::string_view(areas.area(at).areaName.view()) < std::string_view(tag)) ++at;
            // area and exports refer to memory in bytes, so every field must be set before this
            // move.
            areas.insert(at, std::move(bytes));
            logAreaMgr("- area " + tag + " created, requested from " + formatAddress(uplink.uplink));
            ++created;
        }

        MessageRecord message(std::max<unsigned>(cfg.maxMsgSizeKb, kMinMessageSizeKb));
        setUplinkRequestHeader(message, cfg, uplink);
        for (const std::string& tag : tags)
            message.text += ((uplink.uplinkOptions & kUplinkAddPlus) ? "+" : "") + tag + "\r";
        message.text += "---\r";
        writeNotice(command, message);

        MessageRecord notice(std::max<unsigned>(cfg.maxMsgSizeKb, kMinMessageSizeKb));
        notice.fromName.set("Tolvo AreaMgr");
        notice.toName.set(fieldText(cfg.sysopName));
        notice.subject.set("Area(s) requested from uplink");
        // Sender and receiver are both our own AKA for this uplink, as the notice is for the SysOp
        // here.
        notice.origin = notice.destination = akaAddress(cfg.akaList, uplink.originAka, AkaFallBack::mainAddress);
        notice.attribute = kAttrPrivate;
        notice.text = stringPrintf("The following area(s) have been requested from %s for %s:\r\r",
                                   formatAddress(uplink.uplink).c_str(), formatAddress(node.node).c_str());
        for (const std::string& tag : tags) notice.text += tag + "\r";
        writeNotice(command, notice);
    }
    return created;
}
