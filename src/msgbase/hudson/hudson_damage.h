#pragma once
// What is cheap to see of a damaged Hudson base before this run's first append to it: msginfo against the sizes of
// the other files. Appending to such a base reuses message numbers or points headers at the wrong texts.
#include <optional>
#include <string>

class HudsonBase;

// The damage found in the real (.bbs) files, nullopt when they look whole.
[[nodiscard]] std::optional<std::string> hudsonDamageOf(const HudsonBase& base);
