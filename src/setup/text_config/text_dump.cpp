/*
 * Turns a configuration set in memory into one TOML text and supplies the record orders that the
 * loader sorts by as well. For a record, the field tables write the settings they name and mark
 * them in a ByteCoverage; what stays unmarked goes out as an "unnamed" list, so that list has to
 * be written last. Sections are collected first and then appended in a fixed order, from [files]
 * at the top to [end] at the bottom, which lets the loader notice a text that was cut short.
 */
#include "setup/text_config/text_dump.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "common/text/field_text.h"
#include "config/config_bytes.h"
#include "config/records/area_record.h"
#include "config/records/node_record.h"
#include "config/records/pack_rules_file.h"
#include "setup/text_config/export_list.h"
#include "setup/text_config/field_tables.h"

namespace {

constexpr std::string_view kHeader =
    "# Tolvo configuration as text: tolvo.cfg, the areas (tolvo.ar), the nodes (tolvo.nod), the area\n"
    "# defaults (tolvo.ard) and the Pack Manager rules (tolvo.pck), written by \"TolconfW64 --dump\".\n"
    "# \"TolconfW64 --load FILE\" makes the configuration files from it again; \"--check\" only checks it.\n"
    "# Keys are the setup program's menu items. An \"unnamed\" list keeps stored bytes that no setting\n"
    "# names, as \"OFFSET:HEX\". Unless written with --no-secrets it holds passwords: keep it private.\n";

std::span<const uint8_t> bytesOf(const ConfigRecord& config) {
    const auto view = configBytes(config);
    return {reinterpret_cast<const uint8_t*>(view.data()), view.size()};
}

// Puts the two header times into a RecordFileTimes so that the field-table code used for the
// records can print them. Raw header bytes are added only when the image has some.
toml::table fileTable(const RecordFileImage& image, const DumpContext& context) {
    const RecordFileTimes times{image.creationTime, image.updateTime};
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(&times), sizeof times);
    ByteCoverage coverage(bytes.size());
    toml::table table;
    dumpFields(recordFileFields(), bytes, table, coverage, context);
    if (!image.headerBytes.empty()) table.insert("header", hexBytes(image.headerBytes));
    return table;
}

// One top-level section in the order chosen here (toml++ would sort the keys).
void appendSection(std::string& out, std::string_view key, toml::node&& value) {
    // The holder has this single key, so the formatter has nothing to sort, and the order of the
    // calls becomes the order of the text.
    toml::table holder;
    holder.insert(key, std::move(value));
    std::ostringstream text;
    text << toml::toml_formatter(holder, toml::format_flags::none | toml::format_flags::allow_literal_strings |
                                             toml::format_flags::allow_multi_line_strings |
                                             toml::format_flags::allow_unicode_strings |
                                             toml::format_flags::indentation);
    out += "\n";
    out += text.str();
    out += "\n";
}

toml::table areaTable(std::span<const uint8_t> record, AreaLayout layout, unsigned maxExports,
                      const DumpContext& context) {
    // An export list is dumped for real areas only. dumpUnnamed has to follow both calls, because
    // it writes what they left uncovered.
    ByteCoverage coverage(record.size());
    coverage.mark(0, 2);  // the signature, set on every write
    toml::table table;
    dumpFields(areaFields(layout), record, table, coverage, context);
    if (layout == AreaLayout::area) dumpExports(record, maxExports, table, coverage);
    dumpUnnamed(coverage, record, table);
    return table;
}

}  // namespace

// Case counts in this order, although the loader treats tags that differ only in case as
// duplicates.
bool areaTagBefore(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const auto tag = [](const std::vector<uint8_t>& r) {
        return fixedText({reinterpret_cast<const char*>(r.data() + offsetof(AreaRecord, areaName)), 51});
    };
    return tag(a) < tag(b);
}

// The addresses are copied out with memcpy because a record is a plain byte vector. Both records
// must reach past the node address.
bool nodeAddressBefore(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    FtnAddress x, y;
    std::memcpy(&x, a.data() + offsetof(NodeRecord, node), sizeof x);
    std::memcpy(&y, b.data() + offsetof(NodeRecord, node), sizeof y);
    return compareAddress(x, y) < 0;
}

DumpResult dumpConfigText(const ConfigSet& set, SecretsInDump secrets) {
    DumpResult result;
    const ConfigRecord& config = set.config;
    const std::span<const uint8_t> cfg = bytesOf(config);
    const DumpContext context{std::span<const AkaEntry>(config.akaList), secrets};
    const unsigned maxExports = effectiveMaxExports(config);
    // The text has one [area_defaults] table, so a second record would be lost on the way back.
    // The dump stops here with an error and an empty text.
    if (set.areaDefaults && set.areaDefaults->records.size() > 1) {
        result.error = "tolvo.ard holds " + std::to_string(set.areaDefaults->records.size()) +
                       " records; the programs use only the first";
        return result;
    }

    ByteCoverage coverage(cfg.size());
    coverage.mark(0, 2);  // the version, written as this version's on load
    std::vector<std::pair<std::string_view, toml::table>> sections;
    for (const SettingsTable& settings : configTables()) {
        toml::table table;
        dumpFields(settings.fields, cfg, table, coverage, context);
        sections.emplace_back(settings.name, std::move(table));
    }

    toml::array uplinks;
    for (int i = 0; i < kUplinkCount; ++i) {
        // A slot without an address gets no table. Its bytes stay uncovered in the config record's
        // coverage, so dumpUnnamed still sees them further down.
        if (config.uplinks[i].uplink.zone == 0) continue;
        const std::size_t base = offsetof(ConfigRecord, uplinks) + sizeof(UplinkEntry) * i;
        const std::span<const uint8_t> entry = cfg.subspan(base, sizeof(UplinkEntry));
        ByteCoverage entryCoverage(entry.size());
        toml::table table;
        // The number keeps the slot, as empty slots are skipped: entries at index 0 and 2 are
        // written as 1 and 3, and the loader subtracts 1 to put them back in the same places.
        table.insert("number", i + 1);
        dumpFields(uplinkFields(), entry, table, entryCoverage, context);
        dumpUnnamed(entryCoverage, entry, table);
        // The entry's own unnamed bytes are already in its table, so the whole entry is marked;
        // otherwise they would be listed a second time under "tolvo.cfg".
        coverage.mark(base, sizeof(UplinkEntry));
        uplinks.push_back(std::move(table));
    }

    toml::array boards;
    for (int a = 0; a < kAkaCount; ++a) {
        // The fields for AKA a lie in the config record itself, not in a separate entry, which is
        // why cfg and the shared coverage are passed. A board with nothing set is skipped.
        const std::vector<StoredField>& fields = areaFields(AreaLayout::netmailBoard, a);
        if (!fieldsHoldAnything(fields, cfg)) continue;
        toml::table table;
        table.insert("aka", a);
        dumpFields(fields, cfg, table, coverage, context);
        boards.push_back(std::move(table));
    }

    toml::table files;
    toml::table configFile;
    dumpUnnamed(coverage, cfg, configFile);
    files.insert("tolvo.cfg", std::move(configFile));
    files.insert("tolvo.ar", fileTable(set.areas, context));
    files.insert("tolvo.nod", fileTable(set.nodes, context));
    if (set.areaDefaults) files.insert("tolvo.ard", fileTable(*set.areaDefaults, context));
    if (set.packRules) {
        const auto* pack = reinterpret_cast<const uint8_t*>(&*set.packRules);
        const std::span<const uint8_t> packBytes(pack, sizeof(PackRulesFile));
        ByteCoverage packCoverage(packBytes.size());
        toml::array rules;
        for (int i = 0; i < packRulesInUse(*set.packRules); ++i) {
            const std::string_view rule = fieldText(set.packRules->rules[i].text);
            rules.push_back(std::string(rule));
            // Marks the text and its terminating zero but not what lies behind it. With 64-byte
            // slots, a rule of 10 characters at index 2 covers the 11 bytes from offset 128; the
            // other 53 of the slot are left to dumpUnnamed.
            packCoverage.mark(kPackRuleSize * i, rule.size() + 1);
        }
        toml::table packFile;
        dumpUnnamed(packCoverage, packBytes, packFile);
        files.insert("tolvo.pck", std::move(packFile));
        toml::table packManager;
        packManager.insert("rules", std::move(rules));
        sections.emplace_back("pack_manager", std::move(packManager));
    }

    result.text = std::string(kHeader);
    // [files] goes first: its presence tells the loader that the text is a dump, so that left-out
    // keys mean zero and [end] is required.
    appendSection(result.text, "files", std::move(files));
    for (auto& [name, table] : sections) appendSection(result.text, name, std::move(table));
    if (!uplinks.empty()) appendSection(result.text, "uplink", std::move(uplinks));
    if (!boards.empty()) appendSection(result.text, "netmail_board", std::move(boards));
    if (set.areaDefaults && !set.areaDefaults->records.empty())
        appendSection(result.text, "area_defaults",
                      areaTable(set.areaDefaults->records[0], AreaLayout::areaDefaults, maxExports, context));

    // Pointers are sorted instead of the records, since the set is const and copying it is
    // needless. Equal tags keep their stored order.
    std::vector<const std::vector<uint8_t>*> areas;
    for (const auto& r : set.areas.records) areas.push_back(&r);
    std::stable_sort(areas.begin(), areas.end(), [](auto* a, auto* b) { return areaTagBefore(*a, *b); });
    toml::array areaList;
    for (const auto* record : areas) areaList.push_back(areaTable(*record, AreaLayout::area, maxExports, context));
    if (!areaList.empty()) appendSection(result.text, "area", std::move(areaList));

    std::vector<const std::vector<uint8_t>*> nodes;
    for (const auto& r : set.nodes.records) nodes.push_back(&r);
    std::stable_sort(nodes.begin(), nodes.end(), [](auto* a, auto* b) { return nodeAddressBefore(*a, *b); });
    toml::array nodeList;
    for (const auto* record : nodes) {
        ByteCoverage nodeCoverage(record->size());
        nodeCoverage.mark(0, 2);
        toml::table table;
        dumpFields(nodeFields(), *record, table, nodeCoverage, context);
        dumpUnnamed(nodeCoverage, *record, table);
        nodeList.push_back(std::move(table));
    }
    if (!nodeList.empty()) appendSection(result.text, "node", std::move(nodeList));
    result.text += "\n# A dump ends with this table; a file that has [files] but not [end] was cut short.\n[end]\n";
    return result;
}
