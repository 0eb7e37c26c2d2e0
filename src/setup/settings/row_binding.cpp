#include "setup/settings/row_binding.h"

#include "setup/settings/text_form_help.h"

MenuItem itemOfRow(const ItemRow& row, std::string label) {
    MenuItem item;
    item.type = static_cast<uint16_t>(static_cast<uint16_t>(row.kind) | row.flags);
    item.label = std::move(label);
    item.column = row.column;
    item.width = row.width;
    item.extra = row.maximum;
    item.minimum = row.minimum;
    item.help = row.help;
    item.textForm = textFormHelp(row);
    return item;
}

bool bindPlainValue(MenuItem& item, const ItemRow& row, std::byte* base) {
    std::byte* field = base + row.offset;
    if (isTextItem(row.kind)) {
        item.value = std::span<char>(reinterpret_cast<char*>(field), row.size);
        return true;
    }
    switch (row.kind) {
        case ItemType::yesNo:
        case ItemType::yesNoInverted:
        case ItemType::number16:
        case ItemType::number16Min1: item.value = reinterpret_cast<uint16_t*>(field); return true;
        case ItemType::number32:
        case ItemType::date:
        case ItemType::dateTime: item.value = reinterpret_cast<uint32_t*>(field); return true;
        case ItemType::nodeNumber: {
            // width 1: an AKA entry, its fakenet after the address
            uint16_t* fakenet = row.width == 1 ? reinterpret_cast<uint16_t*>(field + sizeof(FtnAddress)) : nullptr;
            item.value = AddressField{reinterpret_cast<FtnAddress*>(field), fakenet};
            return true;
        }
        default: return false;
    }
}
