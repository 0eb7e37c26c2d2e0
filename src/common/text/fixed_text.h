#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

// A NUL-terminated text field of a fixed width (N bytes, at most N-1 characters). Longer
// values are cut, so a field can never be overrun.
template <size_t N>
class FixedText {
    static_assert(N > 0);

public:
    static constexpr size_t kMaxLength = N - 1;

    FixedText() = default;
    FixedText(std::string_view value) { set(value); }

    // Returns false when the value had to be cut.
    bool set(std::string_view value) {
        size_t n = value.size() < kMaxLength ? value.size() : kMaxLength;
        std::memcpy(text_, value.data(), n);
        std::memset(text_ + n, 0, N - n);
        return n == value.size();
    }
    void clear() { std::memset(text_, 0, N); }

    std::string_view view() const { return {text_, strnlen(text_, N)}; }
    const char* c_str() const { return text_; }
    size_t size() const { return view().size(); }
    [[nodiscard]] bool empty() const { return text_[0] == '\0'; }

    friend bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }

private:
    char text_[N] = {};
};
