#pragma once
// Menus as data: a title and up to 40 items, each bound to a field in memory, an action or a
// sub-menu. The settings tree builds them; this layer only shows and edits what it is given.
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/address/ftn_address.h"

enum class ItemType : uint16_t {
    text = 1,           // any character from 32 up
    textNoBlank = 2,    // 33-254
    letters = 3,        // letters only
    lettersStar = 4,    // letters and "*"
    directory = 6,      // a directory path, checked on Enter
    pathName = 7,       // file name with path; the directory must exist
    number16 = 8,       // u16
    number16Min1 = 9,   // u16, 0 is shown and stored as 1
    number32 = 10,      // u32
    pathBaseName = 11,  // path and base name without extension
    yesNo = 12,         // a bit of a u16
    yesNoInverted = 13,
    choice = 14,
    flags = 15,  // four flag bytes and four not-flag bytes
    nodeNumber = 17,
    existingFile = 19,
    packString = 20,
    date = 22,
    dateTime = 23,
    action = 24,
    descriptor = 25,
    board = 26,
    subMenu = 32,
    option = 33,
    email = 48,
    exportList = 256,
};

namespace item_flag {
inline constexpr uint16_t typeMask = 0x07FF;
inline constexpr uint16_t displayOnly = 0x8000;
inline constexpr uint16_t upperCase = 0x4000;
inline constexpr uint16_t keepOnFirstKey = 0x2000;
inline constexpr uint16_t extensionAllowed = 0x1000;
inline constexpr uint16_t controlCodes = 0x0800;
}  // namespace item_flag

inline constexpr size_t kMaxMenuItems = 40;
inline constexpr size_t kMaxChoiceOptions = 34;

// Fields of packed records may lie at any address: the menus read and write them byte-wise.
template <typename T>
T loadField(const T* field) {
    T value;
    std::memcpy(&value, field, sizeof value);
    return value;
}
template <typename T>
void storeField(T* field, T value) {
    std::memcpy(field, &value, sizeof value);
}

struct ChoiceOption {
    std::string text;
    uint8_t value = 0;
};

struct ChoiceList {
    uint8_t* stored = nullptr;
    std::vector<ChoiceOption> options;  // at most 34
    // The option shown for the stored byte: the first when none matches.
    size_t currentIndex() const;
};

// Eight security flag bytes: four flag bytes, then the four not-flag bytes.
struct FlagField {
    std::span<uint8_t, 8> bytes;
    size_t group = 0;  // which of the four bytes (flag set A-D)
    enum class Cycle { threeStates, toggle } cycle = Cycle::threeStates;
};

struct AddressField {
    FtnAddress* address = nullptr;
    uint16_t* fakenet = nullptr;  // shown as "-fakenet" when the item's width is 1
};

// Shows its value and edits it; edit returns whether the value changed. globalBytes names
// the bytes a global change may copy (empty: the descriptor is not copied).
struct Descriptor {
    std::function<std::string()> show;
    std::function<bool()> edit;
    std::span<std::byte> globalBytes;
};

struct Menu;

using ItemValue = std::variant<std::monostate, std::span<char>, uint16_t*, uint32_t*, ChoiceList*, FlagField,
                               AddressField, std::function<bool()>, Descriptor, Menu*>;

struct MenuItem {
    uint16_t type = 0;  // ItemType and item_flag bits
    std::string label;
    int column = 0;
    ItemValue value;
    int width = 0;
    unsigned extra = 0;    // maximum of a number (0: the type's own)
    unsigned minimum = 0;  // numbers below are raised to it
    std::string help;
    // What F1 says of the item's setting in the text form; empty when the text form names none.
    std::vector<std::string> textForm;
    bool globalMark = false;

    ItemType kind() const { return static_cast<ItemType>(type & item_flag::typeMask); }
    [[nodiscard]] bool displayOnly() const { return (type & item_flag::displayOnly) != 0; }
    [[nodiscard]] bool has(uint16_t flag) const { return (type & flag) != 0; }
    // The first upper-case letter of the label, 0 when there is none.
    char hotKey() const;
};

// A column after the first: its values line up after its widest label.
struct MenuColumn {
    int column = 0;
    int labelWidth = 0;  // widest label
    int valueWidth = 0;  // widest value
};

struct Menu {
    std::optional<std::string> title;
    std::vector<MenuItem> items;
    int width = 0;       // inside width needed by the items
    int labelWidth = 0;  // widest label of the first column + 4
    int valueWidth = 0;  // widest value of the first column
    int rows = 0;
    std::vector<MenuColumn> columns;
    // Where the values of a column after the first start, from its labels' start.
    int valueOffset(int column) const;
};

Menu newMenu(std::optional<std::string_view> title);
// 0, or -1 when the menu already holds 40 items.
int addItem(Menu& menu, MenuItem item);
// Items bound to a char field and edited as a line of text.
[[nodiscard]] bool isTextItem(ItemType type);
// The screen width of an item's value.
int valueWidthOf(const MenuItem& item);
