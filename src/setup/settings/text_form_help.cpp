/*
 * Turns a menu row's field into one or two help lines: its table and key, then what whatFieldTakes
 * returns unless that is empty.
 */
#include "setup/settings/text_form_help.h"

#include "setup/text_config/field_meaning.h"

std::vector<std::string> textFormHelp(const ItemRow& row) {
    if (row.field == nullptr) return {};
    const StoredField& f = *row.field;
    std::vector<std::string> lines{"Text form: [" + std::string(row.table) + "] " + std::string(f.key)};
    if (std::string what = whatFieldTakes(f); !what.empty()) lines.push_back("Takes " + what);
    return lines;
}
