#include "setup/screen/terminal_guard.h"

#include <curses.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t stopSignal = 0;
volatile std::sig_atomic_t cursesActive = 0;
termios startModes{};
bool haveStartModes = false;
bool installed = false;

void restoreTerminal() {
    if (cursesActive) {
        cursesActive = 0;
        endwin();
    }
}

// The first signal is answered at the next key poll (10 ms), which leaves through endwin.
// A second one means the program is not polling: put the saved modes back and leave at once.
extern "C" void onTerminalStopSignal(int sig) {
    if (stopSignal != 0) {
        if (haveStartModes) tcsetattr(STDIN_FILENO, TCSANOW, &startModes);
        _exit(1);
    }
    stopSignal = sig;
}

void onTerminate() {
    restoreTerminal();
    std::abort();
}

}  // namespace

void installTerminalGuard() {
    if (installed) return;
    installed = true;
    haveStartModes = tcgetattr(STDIN_FILENO, &startModes) == 0;
    std::atexit(restoreTerminal);
    std::set_terminate(onTerminate);
    struct sigaction sa {};
    sa.sa_handler = onTerminalStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

void setCursesActive(bool active) { cursesActive = active ? 1 : 0; }

bool terminalStopRequested() { return stopSignal != 0; }
