/*
 * Turns the records of the area file into the run's area and link tables in a single pass. Each
 * record becomes an AreaEntry, and its export entries become links, shared between areas through
 * the link table, plus bits in the area's export map. Pass-through areas left with one export, to
 * an uplink, are marked in the file during the pass and deleted after it. The first fatal
 * condition ends the load with a status, except an undefined origin address, which is reported
 * once the records have been read.
 */
#include "tosser/areas/area_load.h"

#include "common/address/aka_lookup.h"
#include "common/run/exit_codes.h"
#include "common/run/logging.h"
#include "common/text/crc32.h"
#include "config/config_options.h"
#include "config/config_record.h"
#include "config/records/record_file.h"

namespace {

constexpr std::string_view kAutoDisconnectedComment = "AutoDisconnected";

// Copies the record's fields with out-of-range numbers clamped: board 250 becomes 200, and an
// origin AKA that is too large becomes kAkaCount, one past the last index of akaList. A comment
// "^foo" gives the alias FOO.
AreaEntry entryFromRecord(const AreaRecord& record, AreaTable& table) {
    AreaEntry area;
    area.areaTag = std::string(record.areaName.view());
    std::string_view comment = record.comment.view();
    if (!comment.empty() && comment.front() == '^') area.aliasTag = upperTag(comment.substr(1));
    area.writeLevel = record.writeLevel;
    area.board = record.board > kMaxBoard ? kMaxBoard : record.board;
    area.jamPath = std::string(record.jamBase.view());
    area.originAka = static_cast<uint8_t>(record.originAka > kAkaCount ? kAkaCount : record.originAka);
    area.seenByAkas = record.seenByAkas;
    area.options = record.options;
    area.originText = table.storeOriginText(record.originLine.view());
    area.tagCrc = crc32Upper(area.areaTag);
    return area;
}

// Index of the uplink whose address this is, or -1.
int uplinkIndexOf(const ConfigRecord& config, const FtnAddress& address) {
    for (int i = 0; i < kUplinkCount; ++i) {
        FtnAddress uplink = config.uplinks[i].uplink;
        // Empty slots have zone 0 and are skipped, so an empty address never matches one of them.
        if (uplink.zone != 0 && uplink == address) return i;
    }
    return -1;
}

}  // namespace

// On an early return the table keeps the areas added so far, so the caller has to look at the
// status before using it.
AreaLoadResult buildAreaTable(AreaTable& table, RecordFile& file, const ConfigRecord& config,
                              const NodeLookup& findNode, NodeRecord& fallbackNode) {
    AreaLoadResult result;
    table.clear();
    const size_t count = file.recordCount();
    if (count > kMaxAreas) {
        result.status = AreaLoadStatus::tooManyAreas;
        return result;
    }
    table.areas.reserve(count);
    const std::span<const AkaEntry> akas(config.akaList);
    const bool autoDisconnect = (config.mgrOptions & kMgrAutoDisconnect) != 0;
    bool undefinedOrigin = false;
    std::vector<size_t> disconnectedRecords;

    for (size_t n = 0; n < count; ++n) {
        if (!file.readRecord(n)) {
            result.status = AreaLoadStatus::readFailed;
            return result;
        }
        AreaRecord& record = file.areaRecord();
        if (record.areaName.empty()) {
            result.status = AreaLoadStatus::emptyTag;
            return result;
        }
        AreaEntry area = entryFromRecord(record, table);
        if (akaAddress(akas, area.originAka, AkaFallBack::none).zone == 0) {
            logPrintf(LOG_ALWAYS, "ERROR: Origin address of area %s (AKA %u) is not defined", area.areaTag.c_str(),
                      static_cast<unsigned>(area.originAka));
            // Only noted here, so that the log names each area with this error before the load
            // fails.
            undefinedOrigin = true;
        }

        // A span, not a copy: clearing exports[0] further down changes the entries that
        // writeRecord puts back into the file.
        std::span<ExportEntry> exports = usedExports(file.exportEntries());
        for (const ExportEntry& entry : exports) {
            const FtnAddress address = entry.address;
            const uint8_t bits = exportBitsForFlags(entry.flags);
            // An entry whose flags give no export bits makes no link and no warning.
            if (bits == 0) continue;
            if (findAka(akas, address) >= 0) {
                logPrintf(LOG_ALWAYS, "Warning: Can't forward area %s to a local AKA", area.areaTag.c_str());
                ++result.warnings;
                continue;
            }
            // Links are looked up by address and origin AKA together, so a node that gets areas
            // under two AKAs has two links.
            int link = table.links.find(address, area.originAka);
            if (link < 0) {
                LinkEntry made;
                result.warnings += initLink(made, area.originAka, address, akas, findNode(address), fallbackNode);
                link = table.links.add(std::move(made));
                if (link < 0) {
                    result.status = AreaLoadStatus::tooManyLinks;
                    return result;
                }
            }
            area.exportBits.set(static_cast<size_t>(link), bits);
            ++area.linkCount;
            // useAka counts from 1 and 0 means none: useAka 3 sets bit 2, value 4, in seenByAkas.
            const unsigned useAka = table.links[link].node->useAka;
            if ((bits & kLinkReceives) && useAka >= 1 && useAka <= static_cast<unsigned>(kAkaCount))
                area.seenByAkas |= uint32_t{1} << (useAka - 1);
        }

        // Disconnects an active, non-local pass-through area whose single export entry is an
        // uplink. The size test counts entries with no export bits too, so such an entry also
        // keeps the area connected.
        if (autoDisconnect && (area.options & kAreaActive) && !(area.options & kAreaLocal) &&
            !(area.options & kAreaAutoDisconnected) && area.isPassThrough() && exports.size() == 1) {
            int uplink = uplinkIndexOf(config, exports[0].address);
            if (uplink >= 0) {
                // The mark is written before the deletion below. If the run ends in between, the
                // record stays in the file with kAreaAutoDisconnected set, and the test above does
                // not pick it again.
                record.options = static_cast<uint16_t>(record.options | kAreaAutoDisconnected);
                record.comment.set(kAutoDisconnectedComment);
                exports[0] = ExportEntry{};
                if (!file.writeRecord(n)) {
                    result.status = AreaLoadStatus::readFailed;
                    return result;
                }
                // The entry is gone: nothing of this area goes to the uplink any more.
                area.exportBits = ExportBits{};
                area.linkCount = 0;
                area.options = static_cast<uint16_t>(area.options | kAreaDisconnectedNow);
                area.uplinkIndex = static_cast<uint16_t>(uplink);
                // The tag is copied here because addArea moves the entry away below.
                result.disconnected.push_back({area.uplinkIndex, area.areaTag});
                disconnectedRecords.push_back(n);
            }
        }
        table.addArea(std::move(area));
    }

    // Checked before the deletions, so a load that fails for an undefined origin removes no
    // record.
    if (undefinedOrigin) {
        result.status = AreaLoadStatus::undefinedOriginAka;
        return result;
    }
    // Highest index first: deleting record 7 leaves record 3 where it is, while deleting 3 first
    // could make 7 mean its neighbour. Deleting inside the reading loop would upset its count and
    // index in the same way.
    for (auto it = disconnectedRecords.rbegin(); it != disconnectedRecords.rend(); ++it) {
        if (!file.deleteRecord(*it)) {
            result.status = AreaLoadStatus::readFailed;
            return result;
        }
    }
    if (result.warnings > 0) logMessage("", LOG_ALWAYS);
    return result;
}

std::string areaLoadStatusText(AreaLoadStatus status) {
    switch (status) {
        case AreaLoadStatus::ok: return {};
        case AreaLoadStatus::readFailed: return "Bad or missing tolvo.ar";
        case AreaLoadStatus::tooManyAreas:
            return "More than " + std::to_string(kMaxAreas) + " areas listed in tolvo.ar";
        case AreaLoadStatus::emptyTag: return "One or more area tags are not defined. Please run Tolset.";
        case AreaLoadStatus::undefinedOriginAka: return "One or more origin addresses are not defined";
        case AreaLoadStatus::tooManyLinks: return "Can't send mail to more than 1024 nodes in one run";
    }
    return {};
}

// Failed reads, writes and deletions share readFailed and so give the file error code; the other
// failures come from the setup and give the config error code.
int areaLoadExitCode(AreaLoadStatus status) {
    return status == AreaLoadStatus::readFailed ? kExitFileError : kExitConfigError;
}
