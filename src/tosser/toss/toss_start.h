#pragma once
// The first part of a Toss run: tables, the netmail directory pass, packets waiting from an earlier run, the
// Hudson leftovers, the duplicate database and tolvo.bde.
struct TossRun;

void startToss(TossRun& toss);
