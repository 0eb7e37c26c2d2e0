/*
 * Blocks on the screen's keys and lets callbacks decide when to stop. A loop keeps no result of
 * its own, so whatever a caller wants back travels through the variables its lambdas capture, as
 * in waitAnyKey.
 */
#include "setup/ui/key_loop.h"

#include <optional>

void runKeyLoop(Screen& screen, const std::function<void()>& draw, const std::function<KeyAction(uint16_t)>& handle) {
    for (;;) {
        if (draw) draw();
        if (handle(screen.getKey()) == KeyAction::leave) return;
    }
}

void runTimedKeyLoop(Screen& screen, std::chrono::milliseconds interval, const std::function<KeyAction()>& tick,
                     const std::function<KeyAction(uint16_t)>& handle) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastTick = Clock::now();
    for (;;) {
        if (const std::optional<uint16_t> code = screen.pollKey(); code && handle(*code) == KeyAction::leave) return;
        const Clock::time_point now = Clock::now();
        if (now - lastTick < interval) continue;
        // Counted from the moment tick starts, so a late tick is not followed by a burst to catch
        // up.
        lastTick = now;
        if (tick() == KeyAction::leave) return;
    }
}

uint16_t waitAnyKey(Screen& screen) {
    uint16_t code = 0;
    runKeyLoop(screen, {}, [&](uint16_t key) {
        code = key;
        return KeyAction::leave;
    });
    return code;
}
