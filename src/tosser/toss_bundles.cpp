#include "tosser/toss_bundles.h"

#include <cstdio>

#include "config/run_context.h"
#include "tosser/inbound_bundles.h"
#include "tosser/toss_directory.h"
#include "tosser/toss_run.h"
#include "transport/bundle_unpack.h"

void tossBundles(TossRun& toss) {
    if (!tossMayContinue()) return;
    // Every bundle listed is unpacked, also once the toss has stopped: its packets then wait in inbound.
    for (const InboundBundle& bundle : listInboundBundles(toss.inboundDir)) {
        std::puts("");
        unpackBundle(toss.cfg, bundle);
        tossDirectory(toss, false);
    }
}
