#include "setup/uplink_manager/uplink_manager.h"

#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "common/text/field_text.h"
#include "common/text/string_printf.h"
#include "setup/settings/text_form_help.h"
#include "setup/text_config/field_tables.h"
#include "setup/ui/group_set.h"
#include "setup/ui/menu.h"
#include "setup/ui/menu_loop.h"

namespace {

constexpr int kLabelWidth = 27;
constexpr int kSecondColumn = 30;

std::vector<ChoiceOption> akaOptions(const ConfigRecord& cfg) {
    std::vector<ChoiceOption> options;
    for (int k = 0; k < kAkaCount; ++k) {
        const FtnAddress address = cfg.akaList[k].address;
        std::string text = address.zone != 0 ? formatAddress(address)
                           : k == 0          ? std::string("Main (not defined)")
                                             : stringPrintf("AKA %2d (not defined)", k);
        options.push_back({std::move(text), static_cast<uint8_t>(k)});
    }
    return options;
}

// The letters of the groups in a set, "A" to "Z".
std::string groupLetters(uint32_t set) {
    std::string letters;
    for (int g = 0; g < kGroupCount; ++g)
        if (set & (1u << g)) letters += static_cast<char>('A' + g);
    return letters;
}

// The fields of one entry, as its menu binds them; kept where the menu points while it runs.
struct UplinkForm {
    Menu menu;
    std::deque<ChoiceList> choices;
    std::vector<std::string> groupNames;
};

// Values live in the packed entry: the 16- and 32-bit ones are read and written by copy, never through a pointer.
template <typename T>
T load(const std::byte* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
template <typename T>
void store(std::byte* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

MenuItem itemFor(UiContext& ui, UplinkForm& form, const ConfigRecord& cfg, const StoredField& f, std::byte* entry) {
    MenuItem item;
    item.label = std::string(f.label);
    item.help = std::string(f.help);
    ItemRow row;
    row.table = "uplink";
    row.field = &f;
    item.textForm = textFormHelp(row);  // F1 names the key of the text form
    std::byte* at = entry + f.offset;
    switch (f.kind) {
        case FieldKind::address:
            item.type = static_cast<uint16_t>(ItemType::nodeNumber);
            item.value = AddressField{reinterpret_cast<FtnAddress*>(at), nullptr};  // without fakenet
            break;
        case FieldKind::text:
            item.type = static_cast<uint16_t>((f.textRules & kTextBareName) ? ItemType::existingFile : ItemType::text);
            item.value = std::span<char>(reinterpret_cast<char*>(at), f.width);
            item.width = static_cast<int>(f.maxValue);
            break;
        case FieldKind::flag: {
            const auto mask = static_cast<uint16_t>(f.mask);
            item.type = static_cast<uint16_t>(ItemType::descriptor);
            item.width = 3;
            item.value = Descriptor{[at, mask] { return (load<uint16_t>(at) & mask) ? "Yes" : "No"; },
                                    [at, mask] {
                                        store<uint16_t>(at, static_cast<uint16_t>(load<uint16_t>(at) ^ mask));
                                        return true;
                                    },
                                    {}};
            break;
        }
        case FieldKind::groupSet:
            item.type = static_cast<uint16_t>(ItemType::descriptor);
            item.width = kGroupCount;
            item.value = Descriptor{[at] { return groupLetters(load<uint32_t>(at)); },
                                    [&ui, &form, at] {
                                        const int64_t chosen = selectGroupSet(ui, load<uint32_t>(at), form.groupNames);
                                        if (chosen < 0 || static_cast<uint32_t>(chosen) == load<uint32_t>(at))
                                            return false;
                                        store<uint32_t>(at, static_cast<uint32_t>(chosen));
                                        return true;
                                    },
                                    {}};
            break;
        case FieldKind::choice:
        case FieldKind::akaRef: {
            ChoiceList& list = form.choices.emplace_back();
            list.stored = reinterpret_cast<uint8_t*>(at);
            if (f.kind == FieldKind::akaRef) {
                list.options = akaOptions(cfg);
            } else {
                for (const Choice& c : f.choices)
                    list.options.push_back({std::string(c.name), static_cast<uint8_t>(c.value)});
            }
            item.type = static_cast<uint16_t>(ItemType::choice);
            item.value = &list;
            item.extra = static_cast<unsigned>(list.options.size());
            break;
        }
        default: break;  // no uplink row is of another kind
    }
    return item;
}

}  // namespace

std::string uplinkLabel(int index, const UplinkEntry& entry) {
    const FtnAddress address = entry.uplink;
    std::string label = stringPrintf("%2d  %s", index + 1, address.zone != 0 ? formatAddress(address).c_str() : "");
    label.resize(kLabelWidth, ' ');
    return label;
}

bool uplinkEditor(UiContext& ui, ConfigRecord& cfg, int index) {
    UplinkForm form;
    for (const auto& name : cfg.groupNames) form.groupNames.emplace_back(fieldText(name));
    form.menu = newMenu(stringPrintf(" Uplink %d ", index + 1));
    auto* entry = reinterpret_cast<std::byte*>(&cfg.uplinks[index]);
    for (const StoredField& f : uplinkFields()) (void)addItem(form.menu, itemFor(ui, form, cfg, f, entry));
    return runMenu(ui, form.menu, 7, 8, nullptr, GlobalMode::off);
}

bool uplinkManager(UiContext& ui, ConfigRecord& cfg) {
    Menu menu = newMenu(" Uplink Manager ");
    // Row r: uplink r + 1, then uplink r + 17 beside it; the cursor goes 1, 17, 2, 18, ...
    for (int row = 0; row < kUplinkCount / 2; ++row) {
        for (int index : {row, row + kUplinkCount / 2}) {
            MenuItem item;
            item.type = static_cast<uint16_t>(ItemType::action);
            item.label = uplinkLabel(index, cfg.uplinks[index]);
            item.column = index < kUplinkCount / 2 ? 0 : kSecondColumn;
            item.help = " - Uplink system -";
            (void)addItem(menu, std::move(item));
        }
    }
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const int index = static_cast<int>(i % 2 == 0 ? i / 2 : i / 2 + kUplinkCount / 2);
        menu.items[i].value = std::function<bool()>([&ui, &cfg, &menu, i, index] {
            const bool changed = uplinkEditor(ui, cfg, index);
            menu.items[i].label = uplinkLabel(index, cfg.uplinks[index]);
            return changed;
        });
    }
    return runMenu(ui, menu, 3, 4, nullptr, GlobalMode::off);
}
