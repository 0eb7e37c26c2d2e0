#pragma once
// Copies the marked fields of a template record into a selected record. Items are bound to
// fields of the template; the same offsets in the record are the fields to change.
#include <cstddef>
#include <span>

#include "setup/ui/menu.h"
#include "setup/ui/ui_context.h"

inline constexpr char kUnexpectedCode[] = "Unexpected code";
inline constexpr char kUndefinedCode[] = "Undefined code";

// True when the record changed. Items of a kind that cannot be copied are reported once each.
[[nodiscard]] bool applyGlobalChange(UiContext& ui, const Menu& menu, std::span<const std::byte> templ,
                                     std::span<std::byte> record);

// "%u of %u selected records changed".
std::string globalChangeSummary(unsigned changed, unsigned selected);
