#include "setup/ui/field_filter.h"

#include <string_view>

#include "common/text/ascii_case.h"
#include "setup/ui/menu.h"

namespace {

bool isLetter(uint8_t c) { return isUpperAscii(static_cast<char>(c)) || isLowerAscii(static_cast<char>(c)); }

// Path fields take visible ASCII only: no blank, none of the characters Windows refuses in
// names (kept for configurations carried over), no backslash (not a separator here) and no
// bytes above 126, whose meaning differs between code page 437 and the file system's UTF-8.
bool pathChar(uint8_t c, std::string_view refused) {
    return c > 32 && c < 127 && c != '\\' && refused.find(static_cast<char>(c)) == std::string_view::npos;
}

bool typeAccepts(ItemType type, uint8_t c) {
    switch (type) {
        case ItemType::text: return c >= 32;
        case ItemType::packString: return c >= 32 && c <= 126;
        case ItemType::textNoBlank: return c >= 33 && c <= 254;
        case ItemType::letters: return isLetter(c);
        case ItemType::lettersStar: return isLetter(c) || c == '*';
        case ItemType::number16:
        case ItemType::number16Min1:
        case ItemType::number32: return isDigitAscii(static_cast<char>(c));
        case ItemType::nodeNumber:
            return isDigitAscii(static_cast<char>(c)) || c == ':' || c == '/' || c == '.' || c == '-';
        case ItemType::directory: return pathChar(c, "<>|?*+%");
        case ItemType::pathName:
        case ItemType::pathBaseName:
        case ItemType::existingFile: return pathChar(c, "<>|?*+");
        case ItemType::email:
            return c > 32 && c < 127 && std::string_view("<>|?*+:;\\").find(char(c)) == std::string_view::npos;
        default: return false;
    }
}

bool isPathType(ItemType type) {
    return type == ItemType::directory || type == ItemType::pathName || type == ItemType::pathBaseName ||
           type == ItemType::existingFile;
}

}  // namespace

std::optional<uint8_t> filterTypedChar(uint16_t type, uint8_t typed, ControlCodes controlCodes, EditMode mode) {
    ItemType kind = static_cast<ItemType>(type & item_flag::typeMask);
    if (typed >= 1 && typed <= 26) {
        if ((type & item_flag::controlCodes) && controlCodes == ControlCodes::allowed && !isPathType(kind))
            return typed;
        return std::nullopt;
    }
    if (!typeAccepts(kind, typed)) return std::nullopt;
    // A changed case names another file on this system: path fields keep what was typed.
    bool upper = (type & item_flag::upperCase) && !isPathType(kind);
    (void)mode;
    if (upper) return static_cast<uint8_t>(toUpperAscii(static_cast<char>(typed)));
    return typed;
}
