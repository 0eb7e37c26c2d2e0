#pragma once
// A key source for tests: a fixed key sequence, and what the screen held each time a key was
// waited for. Past the end it answers Esc, which leaves every dialog, and counts the overrun.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "setup/screen/console_screen.h"
#include "setup/screen/key_codes.h"

class ScriptedKeys : public KeySource {
public:
    ScriptedKeys(Screen& screen, std::vector<uint16_t> keys) : screen_(screen), keys_(keys.begin(), keys.end()) {
        screen_.useKeySource(this);
    }
    ~ScriptedKeys() override { screen_.useKeySource(nullptr); }
    ScriptedKeys(const ScriptedKeys&) = delete;
    ScriptedKeys& operator=(const ScriptedKeys&) = delete;

    uint16_t waitKey() override {
        seen_.push_back(screen_.cells());
        if (keys_.empty()) {
            ++overrun_;
            return key::esc;
        }
        uint16_t code = keys_.front();
        keys_.pop_front();
        return code;
    }
    std::optional<uint16_t> pollKey() override {
        if (keys_.empty()) return std::nullopt;
        return waitKey();
    }

    // The screen as it was before the nth key was taken.
    const CellBuffer& seen(size_t n) const { return seen_.at(n); }
    size_t waits() const { return seen_.size(); }
    size_t left() const { return keys_.size(); }
    int overrun() const { return overrun_; }

private:
    Screen& screen_;
    std::deque<uint16_t> keys_;
    std::vector<CellBuffer> seen_;
    int overrun_ = 0;
};

// The characters of cells x .. x + width - 1 of row y.
inline std::string rowText(const CellBuffer& cells, int y, int x = 0, int width = kScreenWidth) {
    std::string text;
    for (int i = x; i < x + width && i < kScreenWidth; ++i) text += static_cast<char>(cells.at(i, y).character);
    return text;
}

// Typed characters as key codes.
inline std::vector<uint16_t> typed(std::string_view text) {
    std::vector<uint16_t> codes;
    for (char c : text) codes.push_back(static_cast<uint8_t>(c));
    return codes;
}
