#pragma once
// SIGINT, SIGTERM and SIGHUP only raise a flag, so a run can stop at its next check and
// still save what it has done; SIGPIPE is ignored so a closed socket is an error return.
#include <csignal>

void installStopSignalHandlers();
[[nodiscard]] bool stopRequested();
[[nodiscard]] int stopSignal();  // the signal that asked to stop, 0 if none
void clearStopRequest();
void ignoreBrokenPipe();

// Holds the stop signals back while it lives; a wait that should end at a stop passes outside() to ppoll or
// pselect, which lets them through only while it waits, so none slips in between the look at the flag and the wait.
class StopSignalsHeld {
public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
    const sigset_t& outside() const { return outside_; }

private:
    sigset_t outside_;
};
