#pragma once
// Which characters a field accepts as they are typed, and how they are changed (upper case).
#include <cstdint>
#include <optional>

enum class ControlCodes { refused, allowed };  // the "Control codes" setting

// The byte to insert for a typed byte, none when the field refuses it. type carries the
// item flags; overwrite mode matters for upper-casing path fields.
enum class EditMode { insert, overwrite };
[[nodiscard]] std::optional<uint8_t> filterTypedChar(uint16_t type, uint8_t typed, ControlCodes controlCodes,
                                                     EditMode mode);
