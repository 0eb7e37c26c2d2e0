/*
 * Writes the key reference as scdoc text, with defaults found by running the real loader and
 * dumper instead of being listed by hand. defaultValues loads kDefaultsText, dumps the result and
 * parses that dump as TOML, so a default is spelled as a dump spells it. keyReference then goes
 * through the sections in a fixed order and hands the matching table of defaults to a Reference,
 * which turns field rows into entries. Keys outside the field tables are added by hand through
 * Reference::other. The Reference objects point into the defaults table, which has to outlive
 * them.
 */
#include "setup/text_config/key_reference.h"

#include <algorithm>
#include <span>
#include <sstream>

#include "config/config_record.h"
#include "setup/text_config/field_meaning.h"
#include "setup/text_config/field_tables.h"
#include "setup/text_config/text_dump.h"
#include "setup/text_config/text_load.h"
#include "setup/text_config/toml_library.h"

namespace {

// The smallest text with one entry of each list: what its load gives a key is that key's default.
constexpr std::string_view kDefaultsText = R"([addresses]
main = "1:1/1"

[[uplink]]
number = 1
uplink_system = "1:1/1"

[[netmail_board]]
aka = 0
comment = "x"

[area_defaults]

[[area]]
tag = "AREA"

[[node]]
system = "1:1/2"

[pack_manager]
rules = []
)";

// A key that is not a row of the tables, with its meaning.
struct OtherKey {
    std::string_view key;
    std::string_view meaning;
};
// Shared by the sections that have this key, so that they describe it in the same words.
constexpr OtherKey kUnnamedKey{"unnamed",
                               "Stored bits no setting names, as \"OFFSET:HEX\" texts; written so that the entry "
                               "comes back byte for byte."};

std::string valueText(const toml::node& node) {
    if (const auto* s = node.as_string()) {
        std::string out = "\"";
        for (char c : s->get()) out += (c == '"' || c == '\\') ? std::string{'\\', c} : std::string(1, c);
        return out + "\"";
    }
    if (const auto* a = node.as_array()) {
        std::string out = "[";
        // out starts as "[", so a size above 1 means an element is already there: 1 and 2 give
        // "[1" and then "[1, 2]".
        for (const toml::node& element : *a) out += (out.size() > 1 ? ", " : "") + valueText(element);
        return out + "]";
    }
    // Numbers, booleans and the other plain types go through the library's own stream output;
    // visit passes the node on as its concrete type.
    std::ostringstream text;
    node.visit([&text](const auto& value) { text << value; });
    return text.str();
}

// scdoc: * and _ start emphasis, \ escapes.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '*' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Closes a help line with a full stop unless it ends in "." or "!". An empty text would become a
// lone ".", so rows tests for empty help first.
std::string sentence(std::string_view text) {
    const bool ended = !text.empty() && (text.back() == '.' || text.back() == '!');
    return std::string(text) + (ended ? "" : ".");
}

// Collects the text of one section. The defaults are borrowed, not owned; a null pointer is valid
// and means that no key of the section has a value to show.
class Reference {
public:
    explicit Reference(const toml::table* defaults) : defaults_(defaults) {}

    // Neither argument is escaped, so a caller can put scdoc emphasis such as *bbs* into the text.
    void heading(std::string_view title, std::string_view text) {
        out_ += "## " + std::string(title) + "\n\n";
        if (!text.empty()) out_ += std::string(text) + "\n\n";
    }

    // Writes one entry per field: help line, accepted values, default. A field in a group is named
    // by its dotted path, "group.key".
    void rows(std::span<const StoredField> fields) {
        for (const StoredField& f : fields) {
            const std::string key =
                f.group.empty() ? std::string(f.key) : std::string(f.group) + "." + std::string(f.key);
            std::string meaning = f.help.empty() ? std::string() : escaped(sentence(f.help)) + " ";
            if (std::string takes = whatKeyTakes(f); !takes.empty()) meaning += "Takes " + escaped(takes) + ". ";
            meaning += defaultText(f);
            entry(key, meaning);
        }
    }

    // For keys without a StoredField. No default is looked up, so the meaning has to state it
    // where it matters, and it is escaped, so emphasis marks would show as plain characters.
    void other(std::string_view key, std::string_view meaning) { entry(key, escaped(meaning)); }

    // Moves the text out and leaves the object spent; the && lets it be called just on an object
    // being given up, as part does.
    std::string text() && { return std::move(out_); }

private:
    // Looks the field up in the section's table, or in the sub-table of its group. A missing
    // section, group or key all end in the same null value and so in the wording for a key without
    // a default.
    std::string defaultText(const StoredField& f) const {
        const toml::table* where = defaults_;
        if (where && !f.group.empty()) where = where->get_as<toml::table>(f.group);
        const toml::node* value = where ? where->get(f.key) : nullptr;
        if (value) return "Default: " + escaped(valueText(*value)) + ".";
        return f.omitWhenZero ? "Default: not set; a dump leaves it out then." : "Default: none.";
    }

    // The tab makes the meaning an indented block under its key, and the empty line ends it.
    void entry(std::string_view key, const std::string& meaning) {
        out_ += "*" + escaped(key) + "*\n";
        if (!meaning.empty()) out_ += "\t" + meaning + "\n";
        out_ += "\n";
    }

    const toml::table* defaults_;
    std::string out_;
};

// Finds a section whether it is a list or a single table: "uplink" gives the first [[uplink]]
// entry, "area_defaults" the table itself. The result is null when the name is absent or the list
// is empty, and otherwise points into doc.
toml::table* firstOf(toml::table& doc, std::string_view list) {
    toml::array* entries = doc.get_as<toml::array>(list);
    return entries && !entries->empty() ? entries->get(0)->as_table() : doc.get_as<toml::table>(list);
}

// The keys kDefaultsText gives, which have no default, and the stamp made from the time of the load.
constexpr std::pair<std::string_view, std::string_view> kGivenKeys[] = {
    {"counters", "creation_stamp"}, {"addresses", "main"}, {"uplink", "uplink_system"},
    {"netmail_board", "comment"},   {"area", "tag"},       {"node", "system"}};

// Gives an empty table when the load or the parse fails; the reference is still written then, but
// without default values.
toml::table defaultValues() {
    TextLoadResult loaded = loadConfigText(kDefaultsText, "defaults", nullptr, 0);
    if (!loaded.set) return {};
    // Without own addresses an AKA reference is written as its number: "0", not the given main address.
    std::fill(std::begin(loaded.set->config.akaList), std::end(loaded.set->config.akaList), AkaEntry{});
    auto parsed = toml::parse(dumpConfigText(*loaded.set, SecretsInDump::include).text);
    if (!parsed) return {};
    toml::table defaults = std::move(parsed.table());
    // Without this the sample values would pass for defaults, for example "AREA" for an area's
    // tag. The sample's "number" and "aka" can stay, since those keys are written through other,
    // which looks up nothing.
    for (const auto& [list, key] : kGivenKeys)
        if (toml::table* entry = firstOf(defaults, list)) entry->erase(key);
    return defaults;
}

}  // namespace

std::string keyReference() {
    toml::table defaults = defaultValues();
    // Gives null for a section the dump lacks, which Reference accepts.
    const auto in = [&defaults](std::string_view name) { return firstOf(defaults, name); };

    std::string text;
    const auto part = [&text](Reference&& r) { text += std::move(r).text(); };

    {
        // Times and header bytes belong to a particular file, so there are no defaults to pass.
        Reference r(nullptr);
        r.heading("[files]",
                  "One table for each file, *[files.\"tolvo.cfg\"]* to *[files.\"tolvo.pck\"]*; a text with it is a "
                  "dump, loaded back byte for byte.");
        r.rows(recordFileFields());
        r.other("header", "The bytes of the file's header no setting names, as hex digits.");
        r.other(kUnnamedKey.key, kUnnamedKey.meaning);
        part(std::move(r));
    }
    // These are single tables, never lists, so a direct lookup does without firstOf.
    for (const SettingsTable& table : configTables()) {
        Reference r(defaults.get_as<toml::table>(table.name));
        r.heading("[" + std::string(table.name) + "]", {});
        r.rows(table.fields);
        part(std::move(r));
    }
    {
        Reference r(in("uplink"));
        r.heading("[[uplink]]", "One table for each entry of the Uplink Manager.");
        r.other("number", "The entry's number in the Uplink Manager, 1 to 32.");
        r.rows(uplinkFields());
        r.other(kUnnamedKey.key, kUnnamedKey.meaning);
        part(std::move(r));
    }
    {
        Reference r(in("netmail_board"));
        r.heading("[[netmail_board]]", "The netmail board of one own address, its BBS settings in *bbs*.");
        r.other("aka", "The own address: 0 the main address, 1 to 31 its AKAs.");
        // AKA 0 is also the board that kDefaultsText sets up, so rows and defaults belong to the
        // same one.
        r.rows(areaFields(AreaLayout::netmailBoard, 0));
        part(std::move(r));
    }
    {
        Reference r(in("area_defaults"));
        r.heading("[area_defaults]", "The settings a new area starts with (tolvo.ard).");
        r.rows(areaFields(AreaLayout::areaDefaults));
        r.other(kUnnamedKey.key, kUnnamedKey.meaning);
        part(std::move(r));
    }
    {
        Reference r(in("area"));
        r.heading("[[area]]",
                  "One table for each area of tolvo.ar, its BBS settings in *bbs*. Defaults are those "
                  "of *[area_defaults]* where the text has it.");
        // The sample's [area_defaults] is empty, so the defaults shown here are those of an area
        // whose text sets none of its own.
        r.rows(areaFields(AreaLayout::area));
        r.other("exports",
                "The systems the area is exported to: addresses of nodes, each with \" r/o\", \" w/o\" "
                "or \" lock\" for its flag. Default: none.");
        r.other(kUnnamedKey.key, kUnnamedKey.meaning);
        part(std::move(r));
    }
    {
        Reference r(in("node"));
        r.heading("[[node]]", "One table for each node of tolvo.nod.");
        r.rows(nodeFields());
        r.other(kUnnamedKey.key, kUnnamedKey.meaning);
        part(std::move(r));
    }
    {
        // The rules are one list under a single key, so the entry is written by hand with its
        // default in the text, and packRuleFields is not used.
        Reference r(nullptr);
        r.heading("[pack_manager]", {});
        r.other("rules",
                "The Pack Manager's netmail routing rules (tolvo.pck), one text of up to 63 characters "
                "each, in their order. Default: none.");
        part(std::move(r));
    }
    {
        Reference r(nullptr);
        r.heading("[end]", "The last table of a dump, empty: a dump without it was cut short.");
        part(std::move(r));
    }
    return text;
}
