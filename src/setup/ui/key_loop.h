#pragma once
// The setup screen's one key loop: every dialog, menu and field waits for its keys here, so
// how keys are read (terminal or a scripted source) is in one place.
#include <chrono>
#include <cstdint>
#include <functional>

#include "setup/screen/console_screen.h"

enum class KeyAction { stay, leave };

// Draws (when draw is set), waits for a key and hands it to handle, until handle says leave.
void runKeyLoop(Screen& screen, const std::function<void()>& draw, const std::function<KeyAction(uint16_t)>& handle);
// The same without drawing, and with tick run every interval (the first an interval after the start) while keys
// are waited for: a wait for something outside the screen, which tick looks at, until tick or handle says leave.
void runTimedKeyLoop(Screen& screen, std::chrono::milliseconds interval, const std::function<KeyAction()>& tick,
                     const std::function<KeyAction(uint16_t)>& handle);
// Waits for one key, any key.
uint16_t waitAnyKey(Screen& screen);
