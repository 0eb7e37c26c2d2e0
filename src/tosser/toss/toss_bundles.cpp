#include "tosser/toss/toss_bundles.h"

#include <cstdio>
#include <memory>

#include "config/run_context.h"
#include "tosser/toss/toss_directory.h"
#include "tosser/toss/toss_run.h"
#include "tosser/uplinks/bcl_receive.h"
#include "transport/bundles/bundle_unpack.h"
#include "transport/bundles/inbound_bundles.h"

void tossBundles(TossRun& toss) {
    if (!tossMayContinue(toss)) return;
    // Every bundle listed is unpacked, also once the toss has stopped: its packets then wait in inbound.
    recoverUnpackDirectories(toss.inboundDir);
    const std::vector<InboundBundle> bundles = listInboundBundles(toss.inboundDir);
    std::unique_ptr<UnpackAhead> ahead;
    for (size_t i = 0; i < bundles.size(); ++i) {
        std::puts("");
        const std::vector<std::string> unpacked = unpackBundle(toss.cfg, bundles[i], std::move(ahead));
        receiveBclFiles(toss.command, verifiedPacketSenders(toss.command, toss.inboundDir, unpacked), &unpacked);
        // The next archiver unpacks while this bundle's packets are tossed.
        if (i + 1 < bundles.size()) ahead = startUnpackAhead(toss.cfg, bundles[i + 1]);
        tossDirectory(toss, PacketDirectories::inboundOnly);
    }
}
