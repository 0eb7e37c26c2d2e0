#pragma once
// Deterministic synthetic mail for the benchmarks: echomail and netmail that look like what
// a hub receives (kludges, tear and origin lines, SEEN-BY and PATH), drawn from one seed.
#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/address/ftn_address.h"

struct SynthMessage {
    std::string dateText;  // "DD Mon YY  HH:MM:SS"
    std::string fromName;
    std::string toName;
    std::string subject;
    std::string text;        // CR line ends, no terminating NUL
    FtnAddress author;       // where it was written
    FtnAddress destination;  // netmail only
    uint16_t attribute = 0;
    std::tm date{};  // of dateText
};

class MailSynth {
public:
    // areaCount: SEEN-BY sets are fixed per area, as they are on a real feed.
    MailSynth(uint64_t seed, unsigned areaCount);

    // Body size of the next message: a log-normal spread, 200 bytes to 20 KB.
    size_t drawSize();
    // Moves the spread (same shape) so that drawSize() averages `mean` bytes.
    void setMeanBodySize(double mean);
    // An echomail message for the area (tag), sent to us by sender; withSeenBy false
    // leaves out SEEN-BY and PATH (as a base stores it).
    SynthMessage echomail(unsigned area, std::string_view tag, const FtnAddress& sender, const FtnAddress& us,
                          size_t bodySize, bool withAreaLine = true, bool withSeenBy = true);
    // A netmail from somewhere in the zone to destination (toName the addressee).
    SynthMessage netmail(const FtnAddress& destination, std::string_view toName, const FtnAddress& us, size_t bodySize);

    std::mt19937_64& rng() { return rng_; }

private:
    void stampDate(SynthMessage& m);
    void appendBody(std::string& text, size_t bytes);
    FtnAddress drawAuthor();
    std::string seenByText(unsigned area, const FtnAddress& sender, const FtnAddress& us);
    std::string pathText(const FtnAddress& sender);
    std::string msgId(const FtnAddress& author);

    std::mt19937_64 rng_;
    std::string corpus_;  // wrapped text lines
    std::vector<uint32_t> lineStarts_;
    std::vector<std::vector<uint32_t>> areaSeenBy_;  // net << 16 | node, per area
    uint64_t serial_;
    int64_t baseTime_;
    double medianBody_;
};
