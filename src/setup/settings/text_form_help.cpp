#include "setup/settings/text_form_help.h"

#include "setup/text_config/field_tables.h"

namespace {

std::string takes(const StoredField& f) {
    switch (f.kind) {
        case FieldKind::flag:
        case FieldKind::invertedFlag: return "true or false";
        case FieldKind::number:
        case FieldKind::signedNumber:
            return (f.zeroAllowed && f.minValue > 0 ? "0 or " : "") + std::to_string(f.minValue) + " to " +
                   std::to_string(f.maxValue);
        case FieldKind::text:
        case FieldKind::directory: return "a text of up to " + std::to_string(f.maxValue) + " characters";
        case FieldKind::choice: {
            std::string names;
            for (const Choice& c : f.choices) names += (names.empty() ? "'" : ", '") + std::string(c.name) + "'";
            return names;
        }
        case FieldKind::akaAddress:
        case FieldKind::address: return "an address \"zone:net/node[.point]\"";
        default: return {};
    }
}

}  // namespace

std::vector<std::string> textFormHelp(const ItemRow& row) {
    if (row.field == nullptr) return {};
    const StoredField& f = *row.field;
    std::vector<std::string> lines{"Text form: [" + std::string(row.table) + "] " + std::string(f.key)};
    if (std::string what = takes(f); !what.empty()) lines.push_back("Takes " + what);
    return lines;
}
