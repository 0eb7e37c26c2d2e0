#include "setup/ui/key_loop.h"

void runKeyLoop(Screen& screen, const std::function<void()>& draw, const std::function<KeyAction(uint16_t)>& handle) {
    for (;;) {
        if (draw) draw();
        if (handle(screen.getKey()) == KeyAction::leave) return;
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
