#include "setup/settings/text_form_help.h"

#include <cstddef>
#include <variant>

#include "setup/text_config/field_tables.h"

namespace {

// The bytes an item edits, when they are some of cfg's.
const void* storageOf(const MenuItem& item) {
    return std::visit(
        [](const auto& value) -> const void* {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::span<char>>) return value.data();
            if constexpr (std::is_same_v<T, uint16_t*> || std::is_same_v<T, uint32_t*>) return value;
            if constexpr (std::is_same_v<T, ChoiceList*>) return value != nullptr ? value->stored : nullptr;
            if constexpr (std::is_same_v<T, AddressField>) return value.address;
            if constexpr (std::is_same_v<T, FlagField>) return value.bytes.data();
            return nullptr;
        },
        item.value);
}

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

std::vector<std::string> textFormHelp(const ConfigRecord& cfg, const MenuItem& item) {
    const auto* base = reinterpret_cast<const std::byte*>(&cfg);
    const auto* at = static_cast<const std::byte*>(storageOf(item));
    if (at == nullptr || at < base || at >= base + sizeof cfg) return {};
    const auto offset = static_cast<std::size_t>(at - base);
    const bool isFlag = item.kind() == ItemType::yesNo || item.kind() == ItemType::yesNoInverted;
    for (const SettingsTable& table : configTables()) {
        for (const StoredField& f : table.fields) {
            if (f.offset != offset) continue;
            if (isFlag && f.mask != static_cast<uint32_t>(item.width)) continue;
            std::vector<std::string> lines{"Text form: [" + std::string(table.name) + "] " + std::string(f.key)};
            if (std::string what = takes(f); !what.empty()) lines.push_back("Takes " + what);
            return lines;
        }
    }
    return {};
}
