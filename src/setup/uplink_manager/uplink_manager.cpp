#include "setup/uplink_manager/uplink_manager.h"

#include <array>
#include <cstring>

#include "common/text/string_printf.h"
#include "setup/settings/record_menu.h"
#include "setup/text_config/field_tables.h"
#include "setup/ui/menu.h"
#include "setup/ui/menu_loop.h"

namespace {

constexpr int kLabelWidth = 27;
constexpr int kSecondColumn = 30;

// An entry of the uplink table lies at an odd place in tolvo.cfg, and so would its 16-bit options: it is edited
// in a copy one byte into an aligned buffer, where they are aligned, and copied back.
struct UplinkCopy {
    alignas(4) std::array<std::byte, 1 + sizeof(UplinkEntry)> bytes{};
    std::byte* entry() { return bytes.data() + 1; }
};

// The item of an uplink row as the record editors bind it, with the uplink editor's own text for an undefined main AKA.
MenuItem uplinkItem(RecordMenu& binder, const ConfigRecord& cfg, const StoredField& f, std::byte* entry) {
    ItemRow row = rowItem("uplink", f);
    if (f.textRules & kTextBareName) row.kind = ItemType::existingFile;  // a file in the system directory
    MenuItem item = binder.bind(row, entry);
    if (f.kind == FieldKind::akaRef && FtnAddress(cfg.akaList[0].address).zone == 0)
        if (auto list = std::get_if<ChoiceList*>(&item.value); list && *list && !(*list)->options.empty())
            (*list)->options[0].text = "Main (not defined)";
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
    RecordMenu binder(ui, cfg);
    UplinkCopy copy;
    std::memcpy(copy.entry(), &cfg.uplinks[index], sizeof(UplinkEntry));
    Menu menu = newMenu(stringPrintf(" Uplink %d ", index + 1));
    for (const StoredField& f : uplinkFields()) (void)addItem(menu, uplinkItem(binder, cfg, f, copy.entry()));
    const bool changed = runMenu(ui, menu, 7, 8, nullptr, GlobalMode::off);
    std::memcpy(&cfg.uplinks[index], copy.entry(), sizeof(UplinkEntry));
    return changed;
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
