#pragma once
// What became of one tossed message.
#include <string>

struct [[nodiscard]] TossOutcome {
    enum class Kind {
        placed,  // stored, forwarded, or taken as a duplicate
        bad,     // belongs on the bad board, for the reason given
        failed,  // a write failed: the error state is set
    };
    Kind kind = Kind::placed;
    std::string reason;

    static TossOutcome placed() { return {}; }
    static TossOutcome bad(std::string why) { return {Kind::bad, std::move(why)}; }
    static TossOutcome failed() { return {Kind::failed, {}}; }
};
