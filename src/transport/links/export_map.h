#pragma once
// Which links an area is exported to: two bits per link, one map per area and one working
// copy per exported message.
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr size_t kMaxLinks = 1024;

// The two bits of one link. Bit 0: the link receives the area's mail.
inline constexpr uint8_t kLinkNormal = 0x1;     // receives mail, may post
inline constexpr uint8_t kLinkReadOnly = 0x3;   // receives mail, may not post
inline constexpr uint8_t kLinkWriteOnly = 0x2;  // may post, receives nothing
inline constexpr uint8_t kLinkReceives = 0x1;

// The bits an export entry's flags give; 0 when the entry is not used (locked, or both
// read-only and write-only).
uint8_t exportBitsForFlags(uint16_t flags);

[[nodiscard]] inline bool linkMayPost(uint8_t bits) { return bits == kLinkNormal || bits == kLinkWriteOnly; }

class ExportBits {
public:
    uint8_t get(size_t link) const { return static_cast<uint8_t>((words_[link / 32] >> shift(link)) & 3u); }
    void set(size_t link, uint8_t bits) {
        uint64_t& word = words_[link / 32];
        word = (word & ~(uint64_t{3} << shift(link))) | (uint64_t{bits & 3u} << shift(link));
    }
    void clear(size_t link) { set(link, 0); }
    [[nodiscard]] bool receives(size_t link) const { return (get(link) & kLinkReceives) != 0; }
    [[nodiscard]] bool any() const;

    // Calls f(link) for every link with bit 0 set, in link order; zero words are passed over
    // whole, so the cost follows the links that get the message.
    template <class F>
    void forEachReceiver(F&& f) const {
        for (size_t w = 0; w < words_.size(); ++w) {
            uint64_t receivers = words_[w] & kReceiveMask;
            while (receivers != 0) {
                unsigned bit = static_cast<unsigned>(__builtin_ctzll(receivers));
                f(w * 32 + bit / 2);
                receivers &= receivers - 1;
            }
        }
    }
    // The same for every link with any bit set.
    template <class F>
    void forEachLink(F&& f) const {
        for (size_t w = 0; w < words_.size(); ++w) {
            uint64_t word = words_[w];
            uint64_t links = (word | (word >> 1)) & kReceiveMask;
            while (links != 0) {
                unsigned bit = static_cast<unsigned>(__builtin_ctzll(links));
                f(w * 32 + bit / 2);
                links &= links - 1;
            }
        }
    }

    friend bool operator==(const ExportBits&, const ExportBits&) = default;

private:
    static constexpr uint64_t kReceiveMask = 0x5555555555555555ull;
    static unsigned shift(size_t link) { return static_cast<unsigned>((link % 32) * 2); }
    std::array<uint64_t, kMaxLinks / 32> words_{};  // 256 bytes
};
