#pragma once
// SIGINT, SIGTERM and SIGHUP only raise a flag, so a run can stop at its next check and
// still save what it has done; SIGPIPE is ignored so a closed socket is an error return.
void installStopSignalHandlers();
[[nodiscard]] bool stopRequested();
int stopSignal();  // the signal that asked to stop, 0 if none
void clearStopRequest();
void ignoreBrokenPipe();
