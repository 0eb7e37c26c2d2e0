#pragma once
// The end of a Toss run: outbound packets to the bundler, tolvo.bde, new-mail warning, node activity, the
// duplicate database, summary files, area stamps and the final Hudson update.
struct TossRun;

void finishToss(TossRun& toss);

// The summary of what the run committed, from its area and link tables.
struct TossSummary;
TossSummary collectTossSummary(const TossRun& toss);
