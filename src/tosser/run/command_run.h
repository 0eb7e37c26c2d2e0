#pragma once
// What one command of the tosser owns for its run beside the configuration and the lock of its RunContext: the
// state of the message bases, the node and area tables and the outbound it works on. The command frame makes it
// after the start-up and hands it to the command body, which passes it down; nothing of it outlives the command.
#include <memory>
#include <vector>

#include "config/run_context.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_writer.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/msg/netmail_dir.h"
#include "tosser/areas/area_bases.h"
#include "tosser/areas/area_table.h"
#include "tosser/dupe/dupe_database.h"
#include "tosser/nodes/node_table.h"
#include "transport/bundles/archiver_jobs.h"
#include "transport/bundles/bundle_pack.h"
#include "transport/bundles/bundle_table.h"

struct CommandRun {
    explicit CommandRun(RunContext& runContext)
        : run(runContext),
          netmail(runContext),
          hudson(runContext.config, runContext.state.startTime),
          jam(jamSettingsFromConfig(runContext.config, JamProgram::Tosser)),
          areaBases(runContext.config, jam, hudson) {}
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

    RunContext& run;
    NetmailDirectory netmail;
    HudsonBase hudson;
    HudsonExisting hudsonAtStart;  // where this run's Hudson messages start (for sorting and linking)
    JamBases jam;
    AreaBases areaBases;  // after the bases its handles work on
    BundleTable bundles;  // bundles made or extended by this run
    DupRun dupes;

    // Loaded by openCommand.
    NodeTable nodes;
    std::vector<const NodeRecord*> routePoints;  // node records with "Route point", in table order
    AreaTable areas;
    std::unique_ptr<ArchiverJobs> archivers;  // declared before the outbound whose runs end in the tables
    std::unique_ptr<OutboundContext> outbound;

    // Set once the duplicate database is open: a fatal exit from then on saves its committed keys.
    bool savesDupesAtFatalExit = false;
};
