#pragma once
// Puts the terminal back whatever way the program ends: normal exit, exit() from a fatal
// error, an uncaught exception, or SIGTERM/SIGHUP/SIGINT.

// Installs the handlers once; remembers the terminal modes found at start.
void installTerminalGuard();
// curses is on the screen (so an exit must call endwin).
void setCursesActive(bool active);
// A stop signal arrived; getKey ends the program through its normal end when it sees this.
[[nodiscard]] bool terminalStopRequested();
