#pragma once
// Node numbers typed by the user, with the parts left out taken from an own address.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/address/ftn_address.h"

inline constexpr char kInvalidNodeNumber[] = "Invalid node number";
inline constexpr char kNoMainAka[] = "Main AKA not defined -> No default zone/net/node available";

struct [[nodiscard]] NodeNumberResult {
    FtnAddress address;                  // zone 0 when empty or refused
    std::optional<std::string> message;  // what to tell the user
};

// zone:net/node[.point], net/node[.point], node[.point] or .point; the missing leading parts
// come from AKA aka (the main address when that one is not defined).
NodeNumberResult parseNodeNumber(std::string_view text, std::span<const AkaEntry> akas, int aka);

// Masks of 1-5 character parts separated by ':', '/' and '.'. level is the depth the previous
// mask of the list reached (1 zone .. 4 point; 0 none) and is updated. 0 valid, -1 invalid.
enum class Wildcards { refused, allowed };
enum class HashDigits { refused, allowed };
int checkNodeMask(std::string_view text, int& level, Wildcards wildcards, HashDigits hash);
