/*
 * Carries the marked items of a menu from a template record into one other record. Each item
 * points into the template; that pointer becomes an offset, and the bytes at the same offset in
 * the record are compared and overwritten. The item's kind decides how many bytes are copied,
 * while yes/no items touch only their own bits. The result is true only if some byte differed, so
 * a caller can count the records that really changed.
 */
#include "setup/ui/global_change.h"

#include <cstring>

#include "common/text/string_printf.h"
#include "setup/ui/dialogs.h"

namespace {

// The record's bytes at the template field's offset; empty when the field is not in the template.
std::span<std::byte> counterpart(std::span<const std::byte> templ, std::span<std::byte> record, const void* field,
                                 size_t size) {
    auto* p = static_cast<const std::byte*>(field);
    // Both records must have the same size and the field must lie wholly inside the template, or
    // the result is empty and nothing is copied. A 2-byte field 10 bytes into the template gives
    // bytes 10 and 11 of the record.
    if (p < templ.data() || p + size > templ.data() + templ.size() || templ.size() != record.size()) return {};
    return record.subspan(static_cast<size_t>(p - templ.data()), size);
}

bool copyBytes(std::span<const std::byte> templ, std::span<std::byte> record, const void* field, size_t size) {
    auto target = counterpart(templ, record, field, size);
    if (target.empty()) return false;
    // Equal bytes are not a change, so applying the same template twice reports false the second
    // time.
    if (std::memcmp(target.data(), field, size) == 0) return false;
    std::memcpy(target.data(), field, size);
    return true;
}

}  // namespace

std::string globalChangeSummary(unsigned changed, unsigned selected) {
    return stringPrintf("%u of %u selected records changed", changed, selected);
}

bool applyGlobalChange(UiContext& ui, const Menu& menu, std::span<const std::byte> templ, std::span<std::byte> record) {
    bool changed = false;
    for (const MenuItem& item : menu.items) {
        if (!item.globalMark) continue;
        const ItemValue& value = item.value;
        if (isTextItem(item.kind())) {
            if (auto p = std::get_if<std::span<char>>(&value)) {
                // One byte more than the width takes in the terminating zero, capped at the
                // field's size: width 35 in a 36-byte field copies all 36. Bytes behind the
                // terminator are copied and compared too.
                size_t size = std::min(p->size(), static_cast<size_t>(item.width) + 1);
                changed |= copyBytes(templ, record, p->data(), size);
            }
            continue;
        }
        switch (item.kind()) {
            case ItemType::number16:
            case ItemType::number16Min1:
                if (auto p = std::get_if<uint16_t*>(&value); p && *p) changed |= copyBytes(templ, record, *p, 2);
                break;
            case ItemType::number32:
            case ItemType::date:
            case ItemType::dateTime:
                if (auto p = std::get_if<uint32_t*>(&value); p && *p) changed |= copyBytes(templ, record, *p, 4);
                break;
            case ItemType::nodeNumber:
                if (auto p = std::get_if<AddressField>(&value); p && p->address) {
                    changed |= copyBytes(templ, record, p->address, sizeof(FtnAddress));
                    // Only items of width 1 carry the extra number, the same test itemValueText
                    // uses to show it.
                    if (item.width == 1 && p->fakenet) changed |= copyBytes(templ, record, p->fakenet, 2);
                }
                break;
            case ItemType::yesNo:
            case ItemType::yesNoInverted:
                if (auto p = std::get_if<uint16_t*>(&value); p && *p) {
                    auto target = counterpart(templ, record, *p, 2);
                    if (target.empty()) break;
                    uint16_t word = 0;
                    std::memcpy(&word, target.data(), 2);
                    // For yes/no items width is a bit mask, not a column count. The other bits of
                    // the word belong to other settings and must survive: record 0x0013, mask
                    // 0x0004 and a template with that bit set give 0x0017.
                    auto mask = static_cast<uint16_t>(item.width);
                    uint16_t updated = static_cast<uint16_t>((word & ~mask) | (loadField(*p) & mask));
                    if (updated != word) {
                        std::memcpy(target.data(), &updated, 2);
                        changed = true;
                    }
                }
                break;
            case ItemType::choice:
                if (auto p = std::get_if<ChoiceList*>(&value); p && *p && (*p)->stored)
                    changed |= copyBytes(templ, record, (*p)->stored, 1);
                break;
            case ItemType::flags:
                // Copies all eight bytes, so the other groups in the field go along with the one
                // this item shows.
                if (auto p = std::get_if<FlagField>(&value)) changed |= copyBytes(templ, record, p->bytes.data(), 8);
                break;
            case ItemType::descriptor:
                // A descriptor that names no bytes is passed over without a message.
                if (auto p = std::get_if<Descriptor>(&value); p && !p->globalBytes.empty())
                    changed |= copyBytes(templ, record, p->globalBytes.data(), p->globalBytes.size());
                break;
            case ItemType::action:
            case ItemType::board:
            case ItemType::subMenu:
            case ItemType::option:
            // These kinds have no bytes to copy here; the loop goes on with the next item after
            // the message.
            case ItemType::exportList: messageBox(ui, kUnexpectedCode); break;
            default: messageBox(ui, kUndefinedCode); break;
        }
    }
    return changed;
}
