#pragma once
// Message base sharing: a run-time flag of each program, on at start. While it is on, the
// Hudson writes go through the temporary files and JAM writes require working byte locks.
[[nodiscard]] bool messageBaseSharing();
void setMessageBaseSharing(bool on);
