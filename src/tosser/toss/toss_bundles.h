#pragma once
// Mail bundles of the inbound directory, unpacked oldest first and their packets tossed.
struct TossRun;

void tossBundles(TossRun& toss);
