#include "setup/settings/record_menu.h"

#include <cstdlib>
#include <cstring>

#include "common/text/field_text.h"
#include "setup/settings/row_binding.h"
#include "setup/text_config/stored_field.h"
#include "setup/ui/aka_set.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/group_set.h"
#include "setup/ui/item_text.h"
#include "setup/ui/menu_loop.h"

namespace {

uint32_t load32(const std::byte* at, size_t width) {
    uint32_t value = 0;
    std::memcpy(&value, at, std::min<size_t>(width, sizeof value));
    return value;
}

void store32(std::byte* at, size_t width, uint32_t value) { std::memcpy(at, &value, std::min<size_t>(width, 4)); }

std::string numberSetText(uint8_t set) {
    std::string text;
    for (int k = 0; k < 8; ++k)
        if ((set & (1u << k)) != 0) text += static_cast<char>('1' + k);
    return text;
}

int groupOf(uint32_t mask) {
    for (int g = 0; g < 26; ++g)
        if ((mask & (1u << g)) != 0) return g;
    return -1;
}

}  // namespace

ItemRow recordRow(std::string_view table, const std::vector<StoredField>& fields, std::string_view label, int column) {
    for (const StoredField& f : fields)
        if (f.label == label) return rowItem(table, f, column);
    std::abort();
}

RecordMenu::RecordMenu(UiContext& ui, const ConfigRecord& cfg) : ui_(ui) {
    for (const auto& name : cfg.groupNames) groupNames_.emplace_back(fieldText(name));
}

ChoiceList& RecordMenu::choicesFor(const ItemRow& row) {
    ChoiceList& list = choices_.emplace_back();
    if (row.field != nullptr && row.field->kind == FieldKind::akaRef) {
        // useAka counts from 1 with 0 for "Auto"; originAka is the AKA itself.
        const bool withAuto = row.field->mask == 1;
        if (withAuto) list.options.push_back({"Auto", 0});
        for (int a = 0; a < 32 && list.options.size() < kMaxChoiceOptions; ++a)
            list.options.push_back({akaChoiceText(ui_.settings.akas, a), static_cast<uint8_t>(a + (withAuto ? 1 : 0))});
        return list;
    }
    if (row.choice != ChoiceId::row) {
        list.options = choiceOptions(row.choice);
        return list;
    }
    if (row.field != nullptr)
        for (const Choice& c : row.field->choices)
            list.options.push_back({std::string(c.name), static_cast<uint8_t>(c.value)});
    return list;
}

MenuItem RecordMenu::bind(const ItemRow& row, std::byte* base) {
    MenuItem item = itemOfRow(row, row.label);
    if (bindPlainValue(item, row, base)) return item;
    std::byte* at = base + row.offset;
    switch (row.kind) {
        case ItemType::choice: {
            ChoiceList& list = choicesFor(row);
            list.stored = reinterpret_cast<uint8_t*>(at);  // the low byte
            item.value = &list;
            item.extra = static_cast<unsigned>(list.options.size());
            break;
        }
        case ItemType::descriptor: {
            if (row.field == nullptr) break;
            const size_t width = row.field->width;
            const std::span<std::byte> bytes(at, width);
            switch (row.field->kind) {
                case FieldKind::groupLetter:
                    item.value = Descriptor{[at, width] {
                                                const int g = groupOf(load32(at, width));
                                                return g < 0 ? std::string() : std::string(1, char('A' + g));
                                            },
                                            [this, at, width] {
                                                const uint32_t before = load32(at, width);
                                                GroupPick pick = selectGroupLetter(ui_, groupOf(before), groupNames_,
                                                                                   GroupAll::notOffered);
                                                if (pick.outcome != GroupPick::Outcome::group) return false;
                                                store32(at, width, 1u << pick.group);
                                                return load32(at, width) != before;
                                            },
                                            bytes};
                    item.width = 1;
                    break;
                case FieldKind::groupSet:
                    item.value = Descriptor{[at, width] { return groupSetText(load32(at, width)); },
                                            [this, at, width] {
                                                const uint32_t before = load32(at, width);
                                                int64_t set = selectGroupSet(ui_, before, groupNames_);
                                                if (set < 0) return false;
                                                store32(at, width, static_cast<uint32_t>(set));
                                                return static_cast<uint32_t>(set) != before;
                                            },
                                            bytes};
                    item.width = 26;
                    break;
                case FieldKind::akaSet:
                    item.value = Descriptor{[at, width] { return akaSetText(load32(at, width)); },
                                            [this, at, width] {
                                                const uint32_t before = load32(at, width);
                                                auto set = selectAkaSet(ui_, before);
                                                if (!set) return false;
                                                store32(at, width, *set);
                                                return *set != before;
                                            },
                                            bytes};
                    item.width = 32;
                    break;
                case FieldKind::numberSet:
                    // Bit k is the number k + 1: shown and typed as the digits of the set.
                    item.value = Descriptor{[at] { return numberSetText(static_cast<uint8_t>(*at)); },
                                            [this, at, label = row.label] {
                                                const auto before = static_cast<uint8_t>(*at);
                                                const std::string typed =
                                                    askText(ui_, " " + label + " (1-8) ", numberSetText(before));
                                                uint8_t set = 0;
                                                for (char c : typed)
                                                    if (c >= '1' && c <= '8')
                                                        set |= static_cast<uint8_t>(1u << (c - '1'));
                                                *at = std::byte{set};
                                                return set != before;
                                            },
                                            bytes};
                    item.width = 8;
                    break;
                case FieldKind::choice: {
                    // The options are the values of the masked bits; the others stay as they are.
                    ChoiceList& list = choicesFor(row);
                    const auto mask = static_cast<uint8_t>(row.field->mask);
                    item.value =
                        Descriptor{[&list, at, mask] {
                                       const auto value = static_cast<uint8_t>(static_cast<uint8_t>(*at) & mask);
                                       for (const ChoiceOption& o : list.options)
                                           if (o.value == value) return o.text;
                                       return std::string();
                                   },
                                   [this, &list, at, mask] {
                                       const auto before = static_cast<uint8_t>(*at);
                                       uint8_t value = before & mask;
                                       list.stored = &value;
                                       runChoice(ui_, list, 40, 10);
                                       list.stored = nullptr;
                                       *at = std::byte{static_cast<uint8_t>((before & ~mask) | (value & mask))};
                                       return static_cast<uint8_t>(*at) != before;
                                   },
                                   bytes};
                    break;
                }
                default: break;
            }
            break;
        }
        default: break;
    }
    return item;
}

void makeDisplayOnly(Menu& menu) {
    for (MenuItem& item : menu.items) item.type |= item_flag::displayOnly;
}
