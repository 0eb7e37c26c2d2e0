#include "setup/migration/migration.h"

#include <algorithm>
#include <cstring>

#include "common/text/text_compare.h"
#include "config/directory_setting.h"
#include "config/records/area_record.h"
#include "config/records/node_record.h"
#include "setup/imports/import_list.h"
#include "setup/settings/choice_lists.h"

namespace {

void setFixed(char (&field)[36], std::string_view text) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

template <class Match>
std::vector<uint8_t>* findRecord(std::vector<std::vector<uint8_t>>& records, Match match) {
    for (std::vector<uint8_t>& record : records)
        if (match(record)) return &record;
    return nullptr;
}

NodeRecord nodeOf(const MigratedLink& link) {
    NodeRecord node{};
    node.node = link.address;
    node.capability = kNodeType2Plus;
    node.options = static_cast<uint16_t>(kNodeActive | link.options);
    node.archiver = link.archiver;
    node.outStatus = link.outStatus;
    node.packetPwd.set(link.packetPwd);
    node.areaMgrPwd.set(link.areaMgrPwd);
    node.sysopName.set(link.sysopName);
    node.groupMask = kGroupMaskBits;
    return node;
}

void fillArea(std::vector<uint8_t>& record, unsigned maxExports, const MigratedArea& from, Migration& migration) {
    std::fill(record.begin(), record.end(), 0);
    AreaRecord& area = areaRecordIn(record);
    area.areaName.set(from.tag);
    area.comment.set(from.comment.empty() ? from.tag : from.comment);
    if (!area.jamBase.set(from.jamBase))
        migration.skip(from.tag, from.jamBase, "JAM base longer than 60 characters, cut");
    area.options = static_cast<uint16_t>(kAreaActive | kAreaAreaFix | kAreaUseSeenBy | (from.local ? kAreaLocal : 0));
    area.originAka = static_cast<uint16_t>(from.aka < 0 ? 0 : from.aka);
    area.groupMask = from.groupMask;
    area.maxMsgs = from.maxMsgs;
    area.daysOld = from.daysOld;
    const std::span<ExportEntry> exports = exportEntriesIn(record, maxExports);
    size_t used = 0;
    for (const ExportEntry& e : from.exports) {
        if (used == exports.size()) {
            migration.skip(from.tag, formatAddress(e.address), "more links than Max exports");
            continue;
        }
        exports[used++] = e;
    }
}

}  // namespace

MigratedLink& Migration::link(const FtnAddress& address) {
    for (MigratedLink& l : links)
        if (l.address == address) return l;
    links.push_back(MigratedLink{address, {}, {}, {}, 0xFF, 0, 0});
    return links.back();
}

void Migration::skip(std::string_view where, std::string_view text, std::string_view why) {
    notTaken.push_back(std::string(where) + ": " + std::string(text) + ": " + std::string(why));
}

MigrationCounts applyMigration(ConfigSet& set, Migration& migration) {
    MigrationCounts counts;
    ConfigRecord& config = set.config;
    if (!migration.akas.empty()) {
        std::fill(std::begin(config.akaList), std::end(config.akaList), AkaEntry{});
        for (size_t i = 0; i < migration.akas.size(); ++i) {
            if (i == kAkaCount) {
                migration.skip("addresses", formatAddress(migration.akas[i]), "more than 32 addresses");
                continue;
            }
            config.akaList[i].address = migration.akas[i];
        }
    }
    if (!migration.sysopName.empty()) setFixed(config.sysopName, migration.sysopName);
    const auto takeDirectory = [&](const std::string& path, char(&field)[48], std::string_view name) {
        if (!path.empty() && !setDirectorySetting(field, path)) migration.skip(name, path, "longer than 47 characters");
    };
    takeDirectory(migration.inbound, config.inboundPath, "inbound");
    takeDirectory(migration.outbound, config.outboundPath, "outbound");

    for (const MigratedLink& link : migration.links) {
        const NodeRecord node = nodeOf(link);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&node);
        std::vector<uint8_t>* same = findRecord(set.nodes.records, [&](const std::vector<uint8_t>& r) {
            return reinterpret_cast<const NodeRecord*>(r.data())->node == link.address;
        });
        if (same == nullptr && set.nodes.records.size() >= kMaxImportedNodes) {
            migration.skip("links", formatAddress(link.address), "more than 1024 nodes");
            continue;
        }
        if (same == nullptr) same = &set.nodes.records.emplace_back();
        same->assign(bytes, bytes + sizeof node);
        ++counts.nodes;
    }
    std::sort(set.nodes.records.begin(), set.nodes.records.end(), [](const auto& a, const auto& b) {
        return reinterpret_cast<const NodeRecord*>(a.data())->node <
               reinterpret_cast<const NodeRecord*>(b.data())->node;
    });

    const unsigned maxExports = effectiveMaxExports(config);
    std::vector<std::string_view> taken;
    for (const MigratedArea& area : migration.areas) {
        if (std::any_of(taken.begin(), taken.end(),
                        [&](std::string_view t) { return compareNoCase(t, area.tag) == 0; })) {
            migration.skip("areas", area.tag, "listed more than once: the first is taken");
            continue;
        }
        taken.push_back(area.tag);
        std::vector<uint8_t>* same = findRecord(set.areas.records, [&](const std::vector<uint8_t>& r) {
            return compareNoCase(reinterpret_cast<const AreaRecord*>(r.data())->areaName.view(), area.tag) == 0;
        });
        if (same == nullptr && set.areas.records.size() >= kMaxImportedAreas) {
            migration.skip("areas", area.tag, "more than 8000 areas");
            continue;
        }
        if (same == nullptr) same = &set.areas.records.emplace_back(areaRecordSize(maxExports), 0);
        fillArea(*same, maxExports, area, migration);
        ++counts.areas;
    }
    // tolvo.ar is kept in name order.
    std::stable_sort(set.areas.records.begin(), set.areas.records.end(), [](const auto& a, const auto& b) {
        return compareNoCase(reinterpret_cast<const AreaRecord*>(a.data())->areaName.view(),
                             reinterpret_cast<const AreaRecord*>(b.data())->areaName.view()) < 0;
    });
    return counts;
}

std::string migrationReport(const Migration& migration, std::string_view source, const MigrationCounts& counts) {
    std::string text = "Imported from " + std::string(source) + ": " + std::to_string(counts.areas) + " areas, " +
                       std::to_string(counts.nodes) + " nodes, " + std::to_string(migration.akas.size()) +
                       " addresses.\n";
    if (migration.notTaken.empty()) return text + "Every line was taken.\n";
    text += "Not taken (" + std::to_string(migration.notTaken.size()) + "):\n";
    for (const std::string& line : migration.notTaken) text += "  " + line + "\n";
    return text;
}

std::vector<std::string> configWords(std::string_view line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
        if (at == line.size()) break;
        std::string word;
        if (line[at] == '"') {
            const size_t end = line.find('"', at + 1);
            word = line.substr(at + 1, (end == std::string_view::npos ? line.size() : end) - at - 1);
            at = end == std::string_view::npos ? line.size() : end + 1;
        } else {
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') word += line[at++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::optional<uint8_t> archiverByName(std::string_view name) {
    for (const Choice& choice : kCompressionChoices)
        if (choice.value != 0xFF && compareNoCase(choice.name, name) == 0) return static_cast<uint8_t>(choice.value);
    if (compareNoCase(name, "LHA") == 0) return 2;  // the same archives as LZH
    return std::nullopt;
}
