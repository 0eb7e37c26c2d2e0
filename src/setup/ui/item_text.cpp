/*
 * Turns the values behind menu items into the text the menus show, and steps flag bits from one
 * state to the next. itemValueText chooses by the item's kind and passes dates, flags and
 * character fields to helpers. An item whose value is of another type than its kind expects, or
 * whose pointer is null, gives an empty text. Both flag functions rely on one layout: the byte at
 * group holds the bits that are on, the byte four places further the bits that are negated.
 */
#include "setup/ui/item_text.h"

#include "common/text/string_printf.h"
#include "platform/clock.h"

namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string fieldText(std::span<char> field, int width) {
    size_t length = 0;
    // The field need not end in a zero: reading stops at the width or at the field's end,
    // whichever comes first. A width of 0 or less means the whole field.
    size_t limit = std::min(field.size(), width > 0 ? static_cast<size_t>(width) : field.size());
    while (length < limit && field[length] != 0) ++length;
    return std::string(field.data(), length);
}

std::string dateText(uint32_t time, bool withTime) {
    std::tm tm{};
    // A time of 0 stands for no date and shows as blank, as does one that cannot be converted.
    if (time == 0 || !localTime(time, tm)) return {};
    // The day is padded to two places, so the 5th gives " 5 Mar 2024". tm_mon runs from 0 to 11
    // and fits the table; tm_year counts from 1900.
    std::string text = stringPrintf("%2u %s %u", unsigned(tm.tm_mday), kMonths[tm.tm_mon], unsigned(tm.tm_year + 1900));
    if (withTime) text += stringPrintf(" %02u:%02u", unsigned(tm.tm_hour), unsigned(tm.tm_min));
    return text;
}

}  // namespace

// Bit 0 is the leftmost mark. With group 1, byte 1 = 0x01 and byte 5 = 0x04 the text is
// "x-o-----". If a bit is set in both bytes, the "x" wins.
std::string flagMarks(const FlagField& field) {
    std::string marks;
    for (int bit = 0; bit < 8; ++bit) {
        uint8_t mask = static_cast<uint8_t>(1u << bit);
        if (field.bytes[field.group] & mask)
            marks += 'x';
        else if (field.bytes[field.group + 4] & mask)
            marks += 'o';
        else
            marks += '-';
    }
    return marks;
}

// Steps one bit from "-" to "x" to "o" and back to "-". With toggleOnly there is no "o": the bit
// switches between "-" and "x", and the negated bit is cleared so that both are not left set.
void cycleFlag(FlagField& field, int bit, bool toggleOnly) {
    uint8_t mask = static_cast<uint8_t>(1u << bit);
    uint8_t& flag = field.bytes[field.group];
    uint8_t& notFlag = field.bytes[field.group + 4];
    if (toggleOnly) {
        flag ^= mask;
        notFlag &= static_cast<uint8_t>(~mask);
    } else if (flag & mask) {
        flag &= static_cast<uint8_t>(~mask);
        notFlag |= mask;
    } else if (notFlag & mask) {
        notFlag &= static_cast<uint8_t>(~mask);
    } else {
        flag |= mask;
    }
}

// Bits 0 to 25 become letters, so 0x5 gives "AC"; higher bits are ignored.
std::string groupSetText(uint32_t set) {
    std::string text;
    for (int i = 0; i < 26; ++i)
        if (set & (1u << i)) text += static_cast<char>('A' + i);
    return text;
}

std::string akaSetText(uint32_t set) {
    std::string text;
    for (int i = 0; i < 32; ++i) {
        if (!(set & (1u << i))) continue;
        // Bit 0 is "M", bits 1 to 9 are digits and bits 10 to 31 the letters A to V, so 0x403
        // gives "M1A".
        text += i == 0 ? 'M' : i <= 9 ? static_cast<char>('0' + i) : static_cast<char>('A' + i - 10);
    }
    return text;
}

std::string boardText(uint16_t board) {
    // Padded on the right to four places, the length of "None": board 7 gives "7" and three
    // blanks.
    return board == 0 ? std::string("None") : stringPrintf("%-4u", unsigned(board));
}

std::string itemValueText(const MenuItem& item) {
    const ItemValue& value = item.value;
    switch (item.kind()) {
        case ItemType::number16:
        case ItemType::number16Min1:
            if (auto p = std::get_if<uint16_t*>(&value); p && *p) {
                unsigned number = loadField(*p);
                // Only the shown number is raised to 1; the stored 0 stays.
                if (item.kind() == ItemType::number16Min1 && number == 0) number = 1;
                return std::to_string(number);
            }
            return {};
        case ItemType::number32:
            if (auto p = std::get_if<uint32_t*>(&value); p && *p) return std::to_string(loadField(*p));
            return {};
        case ItemType::yesNo:
        case ItemType::yesNoInverted:
            if (auto p = std::get_if<uint16_t*>(&value); p && *p) {
                // Here width is the mask of the item's bit in a word that can hold several
                // settings.
                bool set = (loadField(*p) & static_cast<uint16_t>(item.width)) != 0;
                if (item.kind() == ItemType::yesNoInverted) set = !set;
                return set ? "Yes" : "No";
            }
            return {};
        case ItemType::choice:
            if (auto p = std::get_if<ChoiceList*>(&value); p && *p && !(*p)->options.empty())
                return (*p)->options[(*p)->currentIndex()].text;
            return {};
        case ItemType::flags:
            if (auto p = std::get_if<FlagField>(&value)) return flagMarks(*p);
            return {};
        case ItemType::nodeNumber:
            if (auto p = std::get_if<AddressField>(&value); p && p->address) {
                // Zone 0 marks an address that is not set.
                if (p->address->zone == 0) return {};
                std::string text = formatAddress(*p->address);
                // A number of 0 adds nothing; otherwise it follows the address after a hyphen.
                if (item.width == 1 && p->fakenet && *p->fakenet) text += "-" + std::to_string(*p->fakenet);
                return text;
            }
            return {};
        case ItemType::date:
        case ItemType::dateTime:
            if (auto p = std::get_if<uint32_t*>(&value); p && *p)
                return dateText(loadField(*p), item.kind() == ItemType::dateTime);
            return {};
        case ItemType::descriptor:
        case ItemType::board:
        case ItemType::exportList:
            // show is tested first because calling an empty callback would fail.
            if (auto p = std::get_if<Descriptor>(&value); p && p->show) return p->show();
            return {};
        case ItemType::action:
        case ItemType::subMenu:
        case ItemType::option: return {};
        default:
            if (auto p = std::get_if<std::span<char>>(&value)) return fieldText(*p, item.width);
            return {};
    }
}
