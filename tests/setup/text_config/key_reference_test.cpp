// The manual page of the text form lists every key that --dump writes.
#include <set>
#include <string>

#include "setup/text_config/toml_library.h"
#include "text_config_fixture.h"

namespace {

// "table.key" for each key of the page's KEYS section: "## [name]" or "## [[name]]" headings, then
// one "*key*" line per key (scdoc escapes the underscores).
std::set<std::string> pageKeys(const std::string& page) {
    std::set<std::string> keys;
    std::string table;
    std::size_t at = 0;
    while (at < page.size()) {
        std::size_t end = page.find('\n', at);
        if (end == std::string::npos) end = page.size();
        std::string line = page.substr(at, end - at);
        at = end + 1;
        if (line.rfind("## ", 0) == 0) {
            table = line.substr(3);
            table.erase(0, table.find_first_not_of('['));
            table.erase(table.find_first_of(']'));
            keys.insert(table);
        } else if (!table.empty() && line.size() > 2 && line.front() == '*' && line.back() == '*') {
            std::string key;
            for (char c : line.substr(1, line.size() - 2))
                if (c != '\\') key += c;
            keys.insert(table + "." + key);
        }
    }
    return keys;
}

void addKeys(const toml::table& table, const std::string& prefix, std::set<std::string>& keys) {
    for (const auto& [key, value] : table) {
        const std::string name = prefix + "." + std::string(key.str());
        if (const toml::table* sub = value.as_table())
            addKeys(*sub, name, keys);
        else
            keys.insert(name);
    }
}

// "table.key" for every key of a dump; the entries of a list and the files of [files] share names.
std::set<std::string> dumpKeys(const toml::table& dump) {
    std::set<std::string> keys;
    for (const auto& [key, value] : dump) {
        const std::string table(key.str());
        keys.insert(table);
        if (const toml::array* list = value.as_array()) {
            for (const toml::node& entry : *list)
                if (const toml::table* t = entry.as_table()) addKeys(*t, table, keys);
        } else if (const toml::table* t = value.as_table()) {
            if (table == "files") {
                for (const auto& [file, entry] : *t)
                    if (const toml::table* f = entry.as_table()) addKeys(*f, table, keys);
            } else {
                addKeys(*t, table, keys);
            }
        }
    }
    return keys;
}

std::string listed(const std::set<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys) text += key + " ";
    return text;
}

}  // namespace

TEST_F(TextConfigTest, TheManualListsTheKeysADumpWrites) {
    writeEverySetting(system);
    const auto parsed = toml::parse(dump());
    ASSERT_TRUE(parsed) << parsed.error().description();
    const std::set<std::string> dumped = dumpKeys(parsed.table());

    const std::string page = dir.file("tolvo.toml.5.scd");
    const ProgramResult made = runProgramAt(system, TOLVO_MANPAGE, {TOLVO_TOML_PAGE, page});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::set<std::string> documented = pageKeys(readFile(page));

    std::set<std::string> undocumented, documentedTables, dumpedTables;
    for (const std::string& key : dumped) {
        if (!documented.contains(key)) undocumented.insert(key);
        if (key.find('.') == std::string::npos) dumpedTables.insert(key);
    }
    for (const std::string& key : documented)
        if (key.find('.') == std::string::npos) documentedTables.insert(key);
    EXPECT_EQ(listed(undocumented), "") << "keys a dump writes that the manual lacks";
    // A dump leaves out what is not set; the tables are all there in a dump of every setting.
    EXPECT_EQ(listed(documentedTables), listed(dumpedTables));
    EXPECT_GT(dumped.size(), 300u);
}
