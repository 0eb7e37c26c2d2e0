/*
 * Fills StoredField rows in two layers. The inner functions set the kind, the place in the record
 * and the limits, and leave members they don't name at their defaults. The outer ones (shown,
 * secret, inGroup) take a finished row by value, change it and return it, so calls nest, as in
 * secret(shown(..., text(...))).
 */
#pragma once
// Constructors of the rows of the text form's tables, shared by the files that hold the tables.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "setup/text_config/stored_field.h"

namespace field_rows {

inline constexpr uint32_t kHighestBoard = 200;

inline StoredField flag(std::string_view key, std::size_t offset, std::size_t width, uint32_t mask) {
    return {.key = key, .kind = FieldKind::flag, .offset = offset, .width = width, .mask = mask};
}
inline StoredField invertedFlag(std::string_view key, std::size_t offset, std::size_t width, uint32_t mask) {
    return {.key = key, .kind = FieldKind::invertedFlag, .offset = offset, .width = width, .mask = mask};
}
inline StoredField number(std::string_view key, std::size_t offset, std::size_t width, uint32_t low, uint32_t high) {
    return {.key = key, .kind = FieldKind::number, .offset = offset, .width = width, .minValue = low, .maxValue = high};
}
// chars is the length limit and goes to maxValue, apart from width, the bytes in the record: the
// area comment has 50 characters in 51 bytes.
inline StoredField text(std::string_view key, std::size_t offset, std::size_t width, uint32_t chars,
                        unsigned rules = 0) {
    return {
        .key = key, .kind = FieldKind::text, .offset = offset, .width = width, .maxValue = chars, .textRules = rules};
}
inline StoredField directory(std::string_view key, std::size_t offset, std::size_t width, uint32_t chars) {
    return {.key = key, .kind = FieldKind::directory, .offset = offset, .width = width, .maxValue = chars};
}
inline StoredField choice(std::string_view key, std::size_t offset, std::size_t width, std::span<const Choice> choices,
                          uint32_t mask = 0) {
    return {.key = key, .kind = FieldKind::choice, .offset = offset, .width = width, .mask = mask, .choices = choices};
}
// For kinds that need no limits or choices; what mask means depends on the kind.
inline StoredField ofKind(std::string_view key, FieldKind kind, std::size_t offset, std::size_t width,
                          uint32_t mask = 0) {
    return {.key = key, .kind = kind, .offset = offset, .width = width, .mask = mask};
}
inline StoredField shown(std::string_view label, std::string_view help, StoredField field) {
    field.label = label;
    field.help = help;
    return field;
}
inline StoredField secret(StoredField field) {
    field.secret = true;
    return field;
}
// Also sets omitWhenZero, so wrapping a row changes more than its sub-table. An empty group is
// used for that effect alone.
inline StoredField inGroup(std::string_view group, StoredField field) {
    field.group = group;
    field.omitWhenZero = true;
    return field;
}

}  // namespace field_rows
