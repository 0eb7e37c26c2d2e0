/*
 * The handler only stores the signal number, which the run polls through stopRequested(); a later
 * signal replaces an earlier one.
 */
#include "platform/signals.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t receivedSignal = 0;

extern "C" void onStopSignal(int sig) { receivedSignal = sig; }

}  // namespace

void installStopSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    // Interrupted reads and writes resume instead of failing with EINTR; poll still returns it.
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

bool stopRequested() { return receivedSignal != 0; }

int stopSignal() { return receivedSignal; }

void clearStopRequest() { receivedSignal = 0; }

void ignoreBrokenPipe() {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
}
