#pragma once
// The setup screen's one key loop: every dialog, menu and field waits for its keys here, so
// how keys are read (terminal or a scripted source) is in one place.
#include <cstdint>
#include <functional>

#include "setup/screen/console_screen.h"

enum class KeyAction { stay, leave };

// Draws (when draw is set), waits for a key and hands it to handle, until handle says leave.
void runKeyLoop(Screen& screen, const std::function<void()>& draw, const std::function<KeyAction(uint16_t)>& handle);
// Waits for one key, any key.
uint16_t waitAnyKey(Screen& screen);
