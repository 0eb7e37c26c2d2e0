#include "tosser/areamgr/mgr_command.h"

#include "common/run/exit_codes.h"
#include "tosser/areamgr/request_hooks.h"
#include "tosser/dupe/dupe_database.h"
#include "tosser/nodes/node_activity.h"
#include "tosser/pack/smtp_pass.h"
#include "tosser/run/command_open.h"
#include "tosser/run/command_run.h"

int mgrCommand(CommandRun& command, int, char**) {
    RequestHooks hooks(command);
    openCommand(command, NetmailRequests::answer, hooks);
    sendWaitingSmtpMail(command);  // bundles for nodes with an e-mail address, as at the end of Pack
    saveNodes(command.nodes, command.netmail);
    dupSave(command.dupes);
    return kExitOk;
}
