/*
 * Turns a configuration text into a ConfigSet, or into a list of messages and no set at all. The
 * text passes a size check, a scan outside its strings and then the TOML parser; these end the
 * load at the first problem, while DocumentLoader goes on and collects its messages. The loader
 * fills the config settings first, because addresses, board options and the export limit steer the
 * later parts. Within a record, named fields are loaded before unnamed bytes, with a ByteCoverage
 * carried between them. A stored set supplies passwords that were left out and counters that must
 * not go back.
 */
#include "setup/text_config/text_load.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "common/message/msgid_serial.h"
#include "common/text/ascii_case.h"
#include "common/text/field_text.h"
#include "config/config_bytes.h"
#include "config/config_defaults.h"
#include "config/config_options.h"
#include "config/records/area_record.h"
#include "config/records/node_record.h"
#include "config/records/record_file_header.h"
#include "setup/text_config/export_list.h"
#include "setup/text_config/field_codec.h"
#include "setup/text_config/field_tables.h"
#include "setup/text_config/pack_rule_check.h"
#include "setup/text_config/text_dump.h"

namespace {

constexpr std::string_view kEntryKeys[] = {"unnamed"};

std::span<uint8_t> bytesOf(ConfigRecord& config) {
    const auto view = configBytes(config);
    return {reinterpret_cast<uint8_t*>(view.data()), view.size()};
}

FtnAddress addressIn(std::span<const uint8_t> record, std::size_t offset) {
    FtnAddress address;
    std::memcpy(&address, record.data() + offset, sizeof address);
    return address;
}

std::string upperText(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = toUpperAscii(c);
    return upper;
}

// Serves one load: load() moves the finished set out at its end. Errors go to diagnostics_ and the
// work carries on, so the set it returns may be partial and is only to be used when diagnostics_
// is still empty. The document and the diagnostics are held by reference and stored_ by pointer,
// so they must outlive it.
class DocumentLoader {
public:
    DocumentLoader(const toml::table& document, Diagnostics& diagnostics, const ConfigSet* stored, uint32_t now)
        : doc_(document), diagnostics_(diagnostics), stored_(stored), now_(now) {}

    ConfigSet load() {
        // A dump names every setting; in a hand-written text what is left out starts as the setup
        // program starts a new configuration, node or area.
        dumped_ = doc_.contains("files");
        // The order of these calls matters. loadFiles creates the containers for tolvo.ard and
        // tolvo.pck, and would wipe a defaults record read before it; loadNodes collects the
        // addresses that loadAreas hands to the export lists; loadAreaDefaults comes before
        // loadAreas because new areas are copied from its record.
        checkTopLevel();
        loadConfig();
        keepRunCounters();
        // The export limit is itself derived from the settings, so it can be read only now, and it
        // fixes the size of the area records made below.
        const unsigned maxExports = effectiveMaxExports(set_.config);
        loadFiles();
        loadNodes();
        loadAreaDefaults(maxExports);
        loadAreas(maxExports);
        loadPackRules();
        return std::move(set_);
    }

private:
    // --- helpers -------------------------------------------------------------------------------------------
    void error(unsigned line, const std::string& message) { diagnostics_.error(line, message); }

    // Null means either absent or not a table. Only the second is reported, so callers can treat
    // both as nothing to load.
    const toml::table* table(const toml::table& parent, std::string_view key, const std::string& where) {
        const toml::node* node = parent.get(key);
        if (!node) return nullptr;
        if (!node->is_table()) {
            error(lineOf(*node), where + ": expected a table");
            return nullptr;
        }
        return node->as_table();
    }

    // The tables of an array of tables ([[area]]); anything else in it is reported.
    std::vector<const toml::table*> tables(std::string_view key) {
        std::vector<const toml::table*> result;
        const toml::node* node = doc_.get(key);
        if (!node) return result;
        const toml::array* array = node->as_array();
        if (!array) {
            error(lineOf(*node), std::string(key) + ": expected [[" + std::string(key) + "]] tables");
            return result;
        }
        for (const toml::node& item : *array) {
            if (item.is_table())
                result.push_back(item.as_table());
            else
                error(lineOf(item), std::string(key) + ": expected [[" + std::string(key) + "]] tables");
        }
        return result;
    }

    // Made anew for the table at hand. It looks at the AKA list of the set being filled, so field
    // values that refer to an AKA are read against the addresses loaded up to then.
    LoadContext context(std::string where) {
        return LoadContext{std::span<const AkaEntry>(set_.config.akaList), diagnostics_, std::move(where)};
    }

    std::optional<int64_t> integer(const toml::table& t, std::string_view key, int64_t low, int64_t high,
                                   const std::string& where) {
        const toml::node* node = t.get(key);
        if (!node) {
            error(t.source().begin.line, where + ": the key \"" + std::string(key) + "\" is missing");
            return std::nullopt;
        }
        // toml++ converts when asked for a value, for instance 2.0 to 2, so is_integer is tested
        // as well. It has to stand first in the condition: for a string the optional is empty and
        // must not be read.
        const auto value = node->value<int64_t>();
        if (!node->is_integer() || *value < low || *value > high) {
            error(lineOf(*node), where + " " + std::string(key) + ": expected a number " + std::to_string(low) + "-" +
                                     std::to_string(high));
            return std::nullopt;
        }
        return value;
    }

    // --- the document as a whole ---------------------------------------------------------------------------
    void checkTopLevel() {
        std::vector<std::string_view> known = {"files",         "end",          "uplink", "netmail_board",
                                               "area_defaults", "pack_manager", "area",   "node"};
        for (const SettingsTable& settings : configTables()) known.push_back(settings.name);
        for (const auto& [key, node] : doc_) {
            if (std::find(known.begin(), known.end(), key.str()) == known.end())
                error(lineOf(node), "unknown table or key \"" + std::string(key.str()) + "\"");
        }
        // [end] is optional in a hand-written text, but where it stands it must be an empty table:
        // a key written behind it would belong to [end] and not to the section it was meant for.
        if (const toml::node* end = doc_.get("end"); end && !(end->is_table() && end->as_table()->empty()))
            error(lineOf(*end), "[end] closes a dump and holds nothing");
        if (doc_.contains("files") && !doc_.contains("end"))
            error(lineOf(*doc_.get("files")), "the file has [files] but no [end] table at its end: it is cut short");
    }

    // --- tolvo.cfg -------------------------------------------------------------------------------------------
    void loadConfig() {
        // A dump leaves some zero values out, such as a time that was never set, so it has to
        // start from an empty record; on top of the defaults a left-out zero would come back as
        // the default value.
        set_.config = dumped_ ? ConfigRecord{} : newConfigRecord(now_, ArchiverCommands::defaults);
        set_.config.versionMajor = kConfigVersionMajor;
        set_.config.versionMinor = kConfigVersionMinor;
        const std::span<uint8_t> cfg = bytesOf(set_.config);
        ByteCoverage coverage(cfg.size());
        coverage.mark(0, 2);

        // The addresses first: the other tables refer to them.
        std::vector<const SettingsTable*> order;
        for (const SettingsTable& settings : configTables())
            if (settings.name == "addresses") order.push_back(&settings);
        for (const SettingsTable& settings : configTables())
            if (settings.name != "addresses") order.push_back(&settings);
        for (const SettingsTable* settings : order) {
            const std::string where = "[" + std::string(settings->name) + "]";
            const toml::table* t = table(doc_, settings->name, where);
            if (!t) continue;
            LoadContext c = context(where);
            loadFields(settings->fields, *t, cfg, {}, coverage, c);
            reportUnknownKeys(settings->fields, *t, {}, c);
        }
        if (set_.config.akaList[0].address.zone == 0) {
            const toml::node* addresses = doc_.get("addresses");
            error(addresses ? lineOf(*addresses) : 1, "[addresses] main: the main address is not defined");
        }
        // System boards are claimed before the netmail and area boards, so in a clash the later
        // one is reported and the system board is named as the owner. The settings tables must be
        // loaded by now, because claimBoard reads mbOptions.
        claimSystemBoards();
        loadUplinks(cfg, coverage);
        loadNetmailBoards(cfg, coverage);
        if (const toml::table* files = table(doc_, "files", "[files]")) {
            if (const toml::table* file = table(*files, "tolvo.cfg", "[files.\"tolvo.cfg\"]")) {
                LoadContext c = context("[files.\"tolvo.cfg\"]");
                loadUnnamed(*file, cfg, coverage, c);
                reportUnknownKeys({}, *file, kEntryKeys, c);
            }
        }
    }

    // The counters the programs keep while they run are not set back by an older text (a dump kept under
    // version control): the creation stamp stays as stored, the MSGID serial only ever moves on, so that
    // serials and the packet names drawn from them are never handed out twice.
    void keepRunCounters() {
        if (!stored_) return;
        const ConfigRecord& now = stored_->config;
        // A stored stamp of 0 counts as not set, and the one from the text or the new record
        // stays.
        if (now.creationStamp != 0) set_.config.creationStamp = now.creationStamp;
        // With 500 stored, a text that says 450 gets 500 and one that says 600 keeps 600. A stored
        // 0 changes nothing.
        if (now.lastMsgIdSerial != 0 && !serialAtOrAhead(set_.config.lastMsgIdSerial, now.lastMsgIdSerial))
            set_.config.lastMsgIdSerial = now.lastMsgIdSerial;
    }

    // Hudson boards in use, as the board chooser counts them: the bad, duplicate and recovery
    // boards, the netmail boards, and the boards and board codes of the areas.
    enum class BoardUse { system, netmail, area };
    struct BoardOwner {
        std::string name;
        BoardUse use;
    };

    void claimBoard(uint16_t board, const std::string& owner, BoardUse use, unsigned line, const std::string& where) {
        if (board == 0) return;
        // emplace leaves an existing entry alone, so a board keeps its first owner. With the dupe
        // check off, AKA 0 and AKA 3 may both have board 5; an area that then asks for 5 is
        // refused, and the message names the netmail board of AKA 0.
        const auto [at, added] = boardOwners_.emplace(board, BoardOwner{owner, use});
        if (added) return;
        // Netmail boards may share one unless "Check dupe net boards" is set.
        const bool dupeNetBoardsAllowed = (set_.config.mbOptions & kMbCheckDupeNetBoards) == 0;
        if (use == BoardUse::netmail && at->second.use == BoardUse::netmail && dupeNetBoardsAllowed) return;
        error(line, where + ": board " + std::to_string(board) + " is already used by " + at->second.name);
    }

    void claimSystemBoards() {
        const toml::node* node = doc_.get("message_base");
        const toml::table* t = node ? node->as_table() : nullptr;
        const ConfigRecord& cfg = set_.config;
        const struct {
            uint16_t board;
            std::string_view key, name;
        } boards[] = {{cfg.badBoard, "bad_message_board", "the Bad message board"},
                      {cfg.dupBoard, "dupl_message_board", "the Dupl. message board"},
                      {cfg.recoveryBoard, "recovery_board", "the Recovery board"}};
        for (const auto& b : boards)
            claimBoard(b.board, std::string(b.name), BoardUse::system, t ? lineOf(*t, b.key) : 1,
                       "[message_base] " + std::string(b.key));
    }

    void loadUplinks(std::span<uint8_t> cfg, ByteCoverage& coverage) {
        bool used[kUplinkCount] = {};
        constexpr std::string_view extra[] = {"number", "unnamed"};
        for (const toml::table* t : tables("uplink")) {
            const auto number = integer(*t, "number", 1, kUplinkCount, "[[uplink]]");
            if (!number) continue;
            const std::string where = "uplink " + std::to_string(*number);
            const int index = static_cast<int>(*number - 1);
            if (used[index]) {
                error(lineOf(*t, "number"), where + ": listed twice");
                continue;
            }
            used[index] = true;
            const std::size_t base = offsetof(ConfigRecord, uplinks) + sizeof(UplinkEntry) * index;
            const std::span<uint8_t> entry = cfg.subspan(base, sizeof(UplinkEntry));
            // Starts the slot from zeros, so that a key left out means empty and not what the
            // starting record has there.
            std::fill(entry.begin(), entry.end(), 0);
            ByteCoverage entryCoverage(entry.size());
            LoadContext c = context(where);
            loadFields(uplinkFields(), *t, entry, storedUplink(*t), entryCoverage, c);
            reportUnknownKeys(uplinkFields(), *t, extra, c);
            loadUnnamed(*t, entry, entryCoverage, c);
            if (set_.config.uplinks[index].uplink.zone == 0)
                error(t->source().begin.line, where + ": \"uplink_system\" is missing");
            coverage.mark(base, sizeof(UplinkEntry));
        }
    }

    // The stored entry of the same uplink, for the AreaFix password a text without secrets leaves out.
    std::span<const uint8_t> storedUplink(const toml::table& t) {
        // Matched by address and not by number, so a password follows its uplink when the entries
        // are renumbered. The span points into stored_; it is empty when there is no stored set,
        // the address cannot be read or no entry has it.
        if (!stored_) return {};
        const auto text = t["uplink_system"].value<std::string>();
        const auto address = text ? parseTextAddress(*text) : std::nullopt;
        if (!address) return {};
        for (const UplinkEntry& e : stored_->config.uplinks)
            if (e.uplink == *address) return {reinterpret_cast<const uint8_t*>(&e), sizeof e};
        return {};
    }

    void loadNetmailBoards(std::span<uint8_t> cfg, ByteCoverage& coverage) {
        bool used[kAkaCount] = {};
        constexpr std::string_view extra[] = {"aka"};
        for (const toml::table* t : tables("netmail_board")) {
            const auto aka = integer(*t, "aka", 0, kAkaCount - 1, "[[netmail_board]]");
            if (!aka) continue;
            const std::string where = "netmail board of AKA " + std::to_string(*aka);
            if (used[*aka]) {
                error(lineOf(*t, "aka"), where + ": listed twice");
                continue;
            }
            used[*aka] = true;
            LoadContext c = context(where);
            // These fields lie in the config record at a place that depends on the AKA, so they
            // are written straight into cfg. Since cfg is a view of set_.config, the board can be
            // read from there right after.
            const std::vector<StoredField>& fields = areaFields(AreaLayout::netmailBoard, static_cast<int>(*aka));
            loadFields(fields, *t, cfg, {}, coverage, c);
            reportUnknownKeys(fields, *t, extra, c);
            claimBoard(set_.config.netmailBoard[*aka], "the netmail board of AKA " + std::to_string(*aka),
                       BoardUse::netmail, lineOf(*t, "board"), where + " board");
        }
    }

    // --- header times of the record files ----------------------------------------------------------------------
    void loadFiles() {
        const toml::table* files = table(doc_, "files", "[files]");
        if (!files) return;
        constexpr std::string_view kFiles[] = {"tolvo.cfg", "tolvo.ar", "tolvo.nod", "tolvo.ard", "tolvo.pck"};
        for (const auto& [key, node] : *files)
            if (std::find(std::begin(kFiles), std::end(kFiles), key.str()) == std::end(kFiles))
                error(lineOf(node), "[files]: unknown file \"" + std::string(key.str()) + "\"");
        loadFileTimes(*files, "tolvo.ar", set_.areas);
        loadFileTimes(*files, "tolvo.nod", set_.nodes);
        // The mere presence of the key creates the file's image, even without an [area_defaults]
        // table. A tolvo.ard without records thus stays in the set instead of vanishing.
        if (files->contains("tolvo.ard")) {
            set_.areaDefaults.emplace();
            loadFileTimes(*files, "tolvo.ard", *set_.areaDefaults);
        }
        // An empty rule set is enough to tell loadPackRules that the file existed, even when the
        // text has no [pack_manager].
        if (files->contains("tolvo.pck")) set_.packRules = PackRulesFile{};
    }

    void loadFileTimes(const toml::table& files, std::string_view name, RecordFileImage& image) {
        const std::string where = "[files.\"" + std::string(name) + "\"]";
        const toml::table* t = table(files, name, where);
        if (!t) return;
        RecordFileTimes times;
        const std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(&times), sizeof times);
        ByteCoverage coverage(bytes.size());
        LoadContext c = context(where);
        loadFields(recordFileFields(), *t, bytes, {}, coverage, c);
        constexpr std::string_view extra[] = {"header"};
        reportUnknownKeys(recordFileFields(), *t, extra, c);
        image.creationTime = times.created;
        image.updateTime = times.updated;
        if (const toml::node* header = t->get("header")) {
            const auto text = header->value<std::string>();
            const auto hex = text ? parseHexBytes(*text) : std::nullopt;
            // The header is taken whole or not at all. Without the key headerBytes stays empty,
            // which is also the case in which a dump leaves the key out.
            if (!hex || hex->size() != kRecordHeaderSize)
                error(lineOf(*header), where + " header: expected the 50 header bytes in hex");
            else
                image.headerBytes = *hex;
        }
    }

    // --- tolvo.nod -------------------------------------------------------------------------------------------
    void loadNodes() {
        std::map<FtnAddress, unsigned> lines;
        for (const toml::table* t : tables("node")) {
            std::vector<uint8_t> record = newNode();
            ByteCoverage coverage(record.size());
            coverage.mark(0, 2);
            const auto systemText = (*t)["system"].value<std::string>();
            const std::string where = "node " + systemText.value_or("(no system)");
            LoadContext c = context(where);
            loadFields(nodeFields(), *t, record, storedNode(systemText), coverage, c);
            reportUnknownKeys(nodeFields(), *t, kEntryKeys, c);
            loadUnnamed(*t, record, coverage, c);
            const FtnAddress address = addressIn(record, offsetof(NodeRecord, node));
            if (address.zone == 0) {
                if (!t->contains("system")) error(t->source().begin.line, where + ": \"system\" is missing");
                continue;
            }
            if (const auto [at, added] = lines.emplace(address, lineOf(*t, "system")); !added) {
                error(lineOf(*t, "system"),
                      where + ": Node is already in list (line " + std::to_string(at->second) + ")");
                continue;
            }
            nodeAddresses_.push_back(address);
            set_.nodes.records.push_back(std::move(record));
        }
        // Sorting comes after the duplicate check, so messages follow the order of the text.
        // nodeAddresses_ is not sorted with the records: an index into one is not an index into
        // the other.
        std::stable_sort(set_.nodes.records.begin(), set_.nodes.records.end(), nodeAddressBefore);
        if (set_.nodes.records.size() > 1024) error(1, "more than 1024 nodes");
    }

    // The Node Manager's new node: type 2+, "Active" and "Pack netm.", the default compression.
    std::vector<uint8_t> newNode() const {
        std::vector<uint8_t> record(kNodeRecordSize, 0);
        // In a dump, what is not named was zero, and the new-node values would bring it in.
        if (dumped_) return record;
        NodeRecord& node = nodeRecordIn(record);
        node.capability = kNodeType2Plus;
        node.options = kNodeActive | kNodePackNetmail;
        node.archiver = static_cast<uint8_t>(set_.config.defCompression);
        return record;
    }

    std::span<const uint8_t> storedNode(const std::optional<std::string>& systemText) {
        if (!stored_ || !systemText) return {};
        const auto address = parseTextAddress(*systemText);
        if (!address) return {};
        for (const auto& r : stored_->nodes.records)
            if (addressIn(r, offsetof(NodeRecord, node)) == *address) return r;
        return {};
    }

    // --- tolvo.ar and tolvo.ard -------------------------------------------------------------------------------
    void loadAreaDefaults(unsigned maxExports) {
        const toml::table* t = table(doc_, "area_defaults", "[area_defaults]");
        if (!t) return;
        if (!set_.areaDefaults) set_.areaDefaults.emplace();
        std::vector<uint8_t> record(areaRecordSize(maxExports), 0);
        if (!dumped_) areaRecordIn(record).options = kAreaSecurity;  // the setup program's built-in defaults
        ByteCoverage coverage(record.size());
        coverage.mark(0, 2);
        LoadContext c = context("[area_defaults]");
        loadFields(areaFields(AreaLayout::areaDefaults), *t, record, {}, coverage, c);
        reportUnknownKeys(areaFields(AreaLayout::areaDefaults), *t, kEntryKeys, c);
        loadUnnamed(*t, record, coverage, c);
        set_.areaDefaults->records.push_back(std::move(record));
    }

    // The Area Manager's new area: the text's area defaults (else the built-in ones, "Security" only)
    // without their name, comment, JAM directory, board type and exports.
    std::vector<uint8_t> newArea(unsigned maxExports) const {
        std::vector<uint8_t> record(areaRecordSize(maxExports), 0);
        if (dumped_) return record;
        // Defaults from the text win over the stored ones. loadAreaDefaults has to run first, or
        // the stored ones would be used even though the text brings its own.
        const RecordFileImage* defaults = set_.areaDefaults                  ? &*set_.areaDefaults
                                          : stored_ && stored_->areaDefaults ? &*stored_->areaDefaults
                                                                             : nullptr;
        // Only the fixed part is copied. The length of a record follows the export limit, so a
        // stored one may be shorter or longer than the new one; the size test keeps the copy
        // within it. The export list behind the fixed part stays zero.
        if (defaults && !defaults->records.empty() && defaults->records[0].size() >= kAreaFixedSize) {
            std::copy_n(defaults->records[0].begin(), kAreaFixedSize, record.begin());
            AreaRecord& area = areaRecordIn(record);
            area.areaName.clear();
            area.comment.clear();
            area.jamBase.clear();
            area.board = 0;
        } else {
            areaRecordIn(record).options = kAreaSecurity;  // the setup program's built-in defaults
        }
        return record;
    }

    void loadAreas(unsigned maxExports) {
        // The keys are upper-cased tags, so "Chat.Local" and "CHAT.LOCAL" are the same area here,
        // although the file order compares the tags as written.
        std::map<std::string, unsigned> tagLines;
        constexpr std::string_view extra[] = {"exports", "unnamed"};
        for (const toml::table* t : tables("area")) {
            const auto tagText = (*t)["tag"].value<std::string>();
            const std::string where = "area " + tagText.value_or("(no tag)");
            std::vector<uint8_t> record = newArea(maxExports);
            ByteCoverage coverage(record.size());
            coverage.mark(0, 2);
            LoadContext c = context(where);
            loadFields(areaFields(AreaLayout::area), *t, record, {}, coverage, c);
            // The export list is read against the nodes of this text, so they have to be loaded
            // before. It is given the coverage too, which is why loadUnnamed follows.
            loadExports(*t, record, maxExports, nodeAddresses_, coverage, c);
            reportUnknownKeys(areaFields(AreaLayout::area), *t, extra, c);
            loadUnnamed(*t, record, coverage, c);
            const AreaRecord& area = *reinterpret_cast<const AreaRecord*>(record.data());
            const unsigned line = lineOf(*t, "tag");
            if (area.areaName.empty()) {
                // As the Area Manager refuses to keep an area without a name.
                if (t->contains("tag"))
                    error(line, "area: Area name field is empty");
                else
                    error(t->source().begin.line, where + ": \"tag\" is missing");
                continue;
            }
            // An area refused here claims no boards, so a doubled entry is reported for its tag
            // and not for its boards as well.
            if (const auto [at, added] = tagLines.emplace(upperText(area.areaName.view()), line); !added) {
                error(line, where + ": Area name is already in use (line " + std::to_string(at->second) + ")");
                continue;
            }
            claimBoard(area.board, "area " + std::string(area.areaName.view()), BoardUse::area, lineOf(*t, "board"),
                       where + " board");
            const toml::table* bbs = table(*t, "bbs", where + " bbs");
            // Board codes share one set of numbers with the boards. An area whose board_code
            // equals its own board, other than 0, therefore clashes with itself.
            claimBoard(area.boardCode, "area " + std::string(area.areaName.view()), BoardUse::area,
                       bbs ? lineOf(*bbs, "board_code") : line, where + " bbs.board_code");
            set_.areas.records.push_back(std::move(record));
        }
        std::stable_sort(set_.areas.records.begin(), set_.areas.records.end(), areaTagBefore);
        if (set_.areas.records.size() > 8000) error(1, "more than 8000 areas");
    }

    // --- tolvo.pck -------------------------------------------------------------------------------------------
    void loadPackRules() {
        const toml::table* t = table(doc_, "pack_manager", "[pack_manager]");
        // With neither the table nor a [files] entry the set has no rule file at all, which
        // differs from one without rules.
        if (!t && !set_.packRules) return;
        // Zeroed in full, because the copy below brings no terminator: the zero behind a rule is
        // the one set here.
        PackRulesFile rules{};
        const std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(&rules), sizeof rules);
        ByteCoverage coverage(bytes.size());
        if (t) {
            constexpr std::string_view extra[] = {"rules"};
            LoadContext c = context("[pack_manager]");
            reportUnknownKeys({}, *t, extra, c);
            const toml::node* node = t->get("rules");
            const toml::array* list = node ? node->as_array() : nullptr;
            if (node && !list) error(lineOf(*node), "[pack_manager] rules: expected a list of rules in quotes");
            if (list && list->size() > kPackRuleCount)
                error(lineOf(*node),
                      "[pack_manager] rules: " + std::to_string(list->size()) + " rules; the Pack Manager holds 128");
            // Goes on with the first 128 rules after a list that is too long was reported, so
            // their own mistakes show too. Rule i takes slot i.
            for (std::size_t i = 0; list && i < list->size() && i < kPackRuleCount; ++i) {
                const toml::node& item = *list->get(i);
                const auto text = item.value<std::string>();
                if (!text || text->empty()) {
                    error(lineOf(item), "[pack_manager] rules: expected a rule in quotes");
                    continue;
                }
                // A slot has 64 bytes and the last is needed for the zero, so 63 characters fit
                // and 64 do not.
                if (text->size() >= kPackRuleSize) {
                    error(lineOf(item), "[pack_manager] rule \"" + *text + "\": at most 63 characters");
                    continue;
                }
                if (const auto problem = checkPackRule(*text, set_.config.akaList)) {
                    error(lineOf(item), "[pack_manager] rule \"" + *text + "\": " + *problem);
                    continue;
                }
                std::memcpy(rules.rules[i].text, text->data(), text->size());
                // Text and terminator only, as in the dump: 10 characters in slot 2 mark bytes 128
                // to 138. What a dump found behind the terminator can then come back as unnamed
                // bytes.
                coverage.mark(kPackRuleSize * i, text->size() + 1);
            }
        }
        if (const toml::table* files = table(doc_, "files", "[files]")) {
            if (const toml::table* file = table(*files, "tolvo.pck", "[files.\"tolvo.pck\"]")) {
                LoadContext c = context("[files.\"tolvo.pck\"]");
                loadUnnamed(*file, bytes, coverage, c);
                reportUnknownKeys({}, *file, kEntryKeys, c);
            }
        }
        set_.packRules = rules;
    }

    const toml::table& doc_;
    Diagnostics& diagnostics_;
    const ConfigSet* stored_;
    uint32_t now_;
    ConfigSet set_;
    bool dumped_ = false;
    std::vector<FtnAddress> nodeAddresses_;
    std::map<uint16_t, BoardOwner> boardOwners_;
};

// What is checked on the raw text before toml++ sees it, outside strings and comments:
// - Non-ASCII text is valid TOML only inside strings and comments. toml++ 3.3 misjudges some such
//   characters elsewhere (its whitespace table reaches an unreachable branch), so they are refused first.
// - Nesting: toml++ builds and frees nested tables and arrays by recursion, so a text of deeply nested
//   dotted keys or brackets runs it out of stack. A configuration nests three levels deep; parts of one
//   dotted key or header stand on one line, so dots per line and open brackets bound the depth.
struct TextProblem {
    unsigned line = 0;
    std::string message;
};

// Both limits allow exactly 64: the 65th dot on a line or the 65th open bracket is refused. Dots
// in bare values such as 1.5 count as well.
constexpr unsigned kMostDotsOnALine = 64;
constexpr unsigned kMostOpenBrackets = 64;

// Walks once over the text and returns the first problem with its line, or nothing. It knows only
// strings, comments, dots and brackets and does not judge the TOML itself; that is left to the
// parser. The offset and the line number are shared with the lambdas below, so skipping a string
// moves both on.
std::optional<TextProblem> firstProblemOutsideStrings(std::string_view text) {
    struct StringForm {
        std::string_view delimiter;
        enum class Escapes { none, backslash } escapes;
        enum class Lines { one, many } lines;
    };
    // Longest delimiters first.
    static constexpr StringForm kForms[] = {
        {"\"\"\"", StringForm::Escapes::backslash, StringForm::Lines::many},
        {"\"", StringForm::Escapes::backslash, StringForm::Lines::one},
        {"'''", StringForm::Escapes::none, StringForm::Lines::many},
        {"'", StringForm::Escapes::none, StringForm::Lines::one},
    };
    unsigned line = 1;
    unsigned dotsOnLine = 0;
    unsigned openBrackets = 0;
    // Starts as a line end, so a quoted key may be the very first thing in the text.
    char lastNonBlank = '\n';  // outside strings and comments
    bool valueOnLine = false;  // an '=' outside strings on this line
    std::size_t i = 0;
    const auto startsWith = [&](std::string_view s) { return text.substr(i, s.size()) == s; };
    // Moves behind the closing delimiter (or to the line end of an unclosed one-line string).
    const auto skipString = [&](const StringForm& form) {
        // On a line end in a one-line string it returns without consuming it, and the main loop
        // counts that line. A string still open at the end of the text leaves i behind the end,
        // which stops the main loop.
        i += form.delimiter.size();
        while (i < text.size() && !startsWith(form.delimiter)) {
            if (text[i] == '\n') {
                if (form.lines == StringForm::Lines::one) return;
                ++line;
            }
            // Steps over the escaped character, so the \" in "a\"b" does not close the string. A
            // line end after a backslash is left to the next round, where it is counted.
            if (form.escapes == StringForm::Escapes::backslash && text[i] == '\\' && i + 1 < text.size() &&
                text[i + 1] != '\n')
                ++i;
            ++i;
        }
        i += form.delimiter.size();
    };
    const auto problem = [&](std::string message) { return TextProblem{line, std::move(message)}; };
    while (i < text.size()) {
        const char c = text[i];
        const StringForm* form = nullptr;
        for (const StringForm& f : kForms)
            if (!form && startsWith(f.delimiter)) form = &f;
        // A key such as a."b" passes, as the dot comes before any '='. In x = 1"b" the last
        // character is 1, and in x = 1."b" the dot stands behind '=': both are refused.
        if (form) {
            // A string starts only where a key or a value may: elsewhere (behind a bare value) toml++ does not
            // take the quote for one and reads on into what this scan would pass over as its text.
            if (std::string_view("\n=[{,.").find(lastNonBlank) == std::string_view::npos ||
                (lastNonBlank == '.' && valueOnLine))  // a dot behind '=' is inside a bare value, not a dotted key
                return problem("a quote where no key or value begins");
            skipString(*form);
            // Keeps the string in mind as the last thing seen, so a second quote right behind it
            // is refused.
            lastNonBlank = '"';
            continue;
        }
        // Stops on the line end without taking it, so the code below still counts the line and
        // resets what belongs to it.
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80)
            return problem("only ASCII characters can stand outside quotes and comments");
        if (c != ' ' && c != '\t' && c != '\r') lastNonBlank = c;
        if (c == '=') valueOnLine = true;
        // Dots and '=' belong to one line, but brackets stay open over line ends, as an array may
        // take several lines.
        if (c == '\n') {
            ++line;
            dotsOnLine = 0;
            valueOnLine = false;
        } else if (c == '.' && ++dotsOnLine > kMostDotsOnALine) {
            return problem("more than " + std::to_string(kMostDotsOnALine) +
                           " dots outside quotes on one line: keys and tables nest deeper than a configuration does");
        } else if ((c == '[' || c == '{') && ++openBrackets > kMostOpenBrackets) {
            return problem("more than " + std::to_string(kMostOpenBrackets) +
                           " brackets open at once: values nest deeper than a configuration does");
        } else if ((c == ']' || c == '}') && openBrackets > 0) {
            // A closing bracket without an open one is ignored here, since the counter is unsigned
            // and would wrap; the parser has the say on it.
            --openBrackets;
        }
        ++i;
    }
    return std::nullopt;
}

}  // namespace

// An empty result means the size is accepted; exactly kLargestConfigText bytes still pass. The
// message goes through a Diagnostics object to have the same form as the other load errors.
// loadCommand asks this before it reads the file, loadConfigText once more for the text it is
// given.
std::string textSizeError(const std::string& fileName, uint64_t size) {
    if (size <= kLargestConfigText) return {};
    Diagnostics diagnostics(fileName);
    diagnostics.error(1, "the file is " + std::to_string(size) + " bytes; a configuration text is at most " +
                             std::to_string(kLargestConfigText) + " bytes");
    return diagnostics.messages().front();
}

// Ends with either a set or at least one error, never both. stored may be null; then nothing is
// kept from an earlier configuration.
TextLoadResult loadConfigText(std::string_view text, const std::string& fileName, const ConfigSet* stored,
                              uint32_t nowUnix) {
    TextLoadResult result;
    Diagnostics diagnostics(fileName);
    if (std::string tooLarge = textSizeError(fileName, text.size()); !tooLarge.empty()) {
        result.errors.push_back(std::move(tooLarge));
        return result;
    }
    // A byte-order mark, as some editors write one at the start.
    constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
    // Taken off before the scan, which would refuse its bytes as non-ASCII text outside quotes.
    if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
    if (const std::optional<TextProblem> problem = firstProblemOutsideStrings(text)) {
        diagnostics.error(problem->line, problem->message);
        result.errors = diagnostics.messages();
        return result;
    }
    toml::parse_result parsed = toml::parse(text, fileName);
    if (!parsed) {
        const toml::parse_error& e = parsed.error();
        diagnostics.error(e.source().begin.line, std::string(e.description()));
        result.errors = diagnostics.messages();
        return result;
    }
    // The loader refers to the tables in parsed, which therefore has to live until load() has
    // returned.
    ConfigSet set = DocumentLoader(parsed.table(), diagnostics, stored, nowUnix).load();
    if (diagnostics.empty())
        result.set = std::move(set);
    else
        result.errors = diagnostics.messages();
    return result;
}
