#pragma once
// The checks of the Pack Manager's rule field: node lists, EXCEPT, VIA and switches.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/address/ftn_address.h"

enum class NodeMaskWildcards { refused, allowed };
enum class NodeMaskHash { refused, allowed };

// A node number or mask; parts may be left out at the front as far as the previous mask of the
// same list (depth in level: 0 none, 1 zone, 2 net, 3 node, 4 point) allows, and level follows.
[[nodiscard]] bool checkNodeMask(std::string_view text, int& level, NodeMaskWildcards wildcards, NodeMaskHash hash);

// The message of the failed check (as the editor asks it, without " Edit ?"), none when valid.
[[nodiscard]] std::optional<std::string> checkPackRule(std::string_view rule, std::span<const AkaEntry> akas);
