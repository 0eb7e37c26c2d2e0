#pragma once
// The " Other AKAs " window: each defined AKA on a line, switched in and out of a set.
#include <cstdint>
#include <optional>

#include "setup/ui/ui_context.h"

// Up/Down move, Space or Enter switch the AKA, Esc leaves with the set; none when no window opens.
[[nodiscard]] std::optional<uint32_t> selectAkaSet(UiContext& ui, uint32_t set);
// "AKA %2u (not defined)" or the address: how the AKA lists show AKA aka.
std::string akaChoiceText(std::span<const AkaEntry> akas, int aka);
