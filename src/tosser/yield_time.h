#pragma once
struct ConfigRecord;

// For busy waits and long loops: always waits 10 ms; otherwise gives up the rest of the time slice, and only
// when "Tolvo MT aware" is on.
void yieldTime(const ConfigRecord& config, bool always);
