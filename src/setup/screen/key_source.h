#pragma once
// Where the screen's keys come from: the terminal, or a source put in its place (a test's
// scripted keys), so dialogs and editors run without a terminal.
#include <cstdint>
#include <optional>

class KeySource {
public:
    virtual ~KeySource() = default;
    // Waits for a key and returns its code, never 0.
    virtual uint16_t waitKey() = 0;
    // A key when one is there, else none at once.
    [[nodiscard]] virtual std::optional<uint16_t> pollKey() = 0;
};
