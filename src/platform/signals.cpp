/*
 * Turns the stop signals into one flag that the run polls: the handler only stores the signal
 * number, and StopSignalsHeld blocks the same signals so that they arrive at a chosen moment.
 */
#include "platform/signals.h"

#include <pthread.h>
#include <csignal>

namespace {

volatile std::sig_atomic_t receivedSignal = 0;

extern "C" void onStopSignal(int sig) { receivedSignal = sig; }

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void installStopSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    // Interrupted reads and writes resume instead of failing with EINTR, so a loop has to look at
    // the flag itself.
    sa.sa_flags = SA_RESTART;
    for (int sig : kStopSignals) sigaction(sig, &sa, nullptr);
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

StopSignalsHeld::StopSignalsHeld() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int sig : kStopSignals) sigaddset(&stops, sig);
    ::pthread_sigmask(SIG_BLOCK, &stops, &outside_);
}

StopSignalsHeld::~StopSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &outside_, nullptr); }
