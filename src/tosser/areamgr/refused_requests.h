#pragma once
// Requests refused for their sender or password, counted over one pass of the netmail directory: a packet full of
// guesses gets a few answers and then no more tries, not an answer for each guess and a right one at the end.
#include <cstddef>
#include <map>

#include "common/address/ftn_address.h"

// Refused requests from one origin after which its further requests are not processed.
inline constexpr unsigned kMaxRefusalsPerSender = 3;
// Error replies written for refused requests in one pass; the rest are only logged.
inline constexpr unsigned kMaxRefusalReplies = 16;

class RefusedRequests {
public:
    // The origin was refused kMaxRefusalsPerSender times already.
    [[nodiscard]] bool triesUsedUp(const FtnAddress& origin) const;
    // Counts a refusal of origin; true when it may still be answered.
    [[nodiscard]] bool refuse(const FtnAddress& origin);

private:
    std::map<FtnAddress, unsigned> refusals_;
    unsigned replies_ = 0;
};
