#pragma once
// The node masks of Notify's command line: "2:280/5 6 .1", "2:280/*", "2:28?/5". Each word builds on the one
// before it (a net, a node or a point replaces that part of the last address).
#include <string_view>

#include "common/address/ftn_address.h"

enum class MaskWildcard { notMet, met };

enum class MaskError { none, badNode, asteriskNotLast };

struct MaskMatch {
    bool matches = false;
    MaskWildcard wildcard = MaskWildcard::notMet;  // a "?" or "*" was met before the answer
    MaskError error = MaskError::none;             // the masks cannot be read: matches is false
};

// Whether a word of masks (split at blanks) names the address; the first that does ends the test.
[[nodiscard]] MaskMatch matchNodeMasks(const FtnAddress& address, std::string_view masks);
