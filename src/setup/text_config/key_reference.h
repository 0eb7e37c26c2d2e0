#pragma once
// The key reference of the manual page of the text form, made from the same rows that --dump,
// --load and the menus read: every key, its meaning (the menu's help line), what it takes and its
// default, as scdoc text.
#include <string>
#include <string_view>

std::string keyReference();

// The template's line that the reference replaces.
inline constexpr std::string_view kKeyReferenceMarker = "; generated: the key reference";
