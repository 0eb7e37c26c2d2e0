#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little, "stored records are little-endian");

#pragma pack(push, 1)
// zone 0 means "no address"; equality is all eight bytes.
struct FtnAddress {
    uint16_t zone = 0;
    uint16_t net = 0;
    uint16_t node = 0;
    uint16_t point = 0;

    friend bool operator==(const FtnAddress&, const FtnAddress&) = default;
};

// One entry of the configuration's AKA list: an address and its fakenet (0 = none).
struct AkaEntry {
    FtnAddress address;
    uint16_t fakenet = 0;
};
#pragma pack(pop)

static_assert(sizeof(FtnAddress) == 8);
static_assert(sizeof(AkaEntry) == 10);

inline constexpr int kAkaCount = 32;

// Text form "zone:net/node.point". Some inputs may leave the point out.
enum class PointRule { required, optional };

struct ParsedAddress {
    FtnAddress address;
    size_t length = 0;  // characters consumed; text behind the address is left to the caller
};

// Reads an address at the start of text; anything after it is ignored.
[[nodiscard]] std::optional<ParsedAddress> parseAddressPrefix(std::string_view text,
                                                              PointRule rule = PointRule::required);
[[nodiscard]] std::optional<FtnAddress> parseAddress(std::string_view text, PointRule rule = PointRule::required);

// "2:280/1.3", zone left out when 0, point left out when 0.
std::string formatAddress(const FtnAddress& address);
// Always with the point: "2:280/1.0".
std::string formatAddressFull(const FtnAddress& address);

// Negative, 0 or positive.
int compareAddress(const FtnAddress& a, const FtnAddress& b);
int compareAddressNoZone(const FtnAddress& a, const FtnAddress& b);

// Net, then node: for SEEN-BY/PATH entries and for addresses alike.
template <class A, class B>
constexpr int compareNetNode(const A& a, const B& b) {
    if (a.net != b.net) return a.net < b.net ? -1 : 1;
    if (a.node != b.node) return a.node < b.node ? -1 : 1;
    return 0;
}

inline bool operator<(const FtnAddress& a, const FtnAddress& b) { return compareAddress(a, b) < 0; }
