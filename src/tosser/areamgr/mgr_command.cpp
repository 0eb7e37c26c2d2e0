#include "tosser/areamgr/mgr_command.h"

#include "common/run/exit_codes.h"
#include "tosser/areamgr/request_hooks.h"
#include "tosser/pack/smtp_pass.h"
#include "tosser/run/command_close.h"
#include "tosser/run/command_open.h"
#include "tosser/run/command_run.h"

int mgrCommand(CommandRun& command, int, char**) {
    RequestHooks hooks(command);
    openCommand(command, NetmailRequests::answer, hooks);
    sendWaitingSmtpMail(command);  // bundles for nodes with an e-mail address, as at the end of Pack
    // The answers are written already: a failed save is logged and does not change the exit code.
    static_cast<void>(closeCommand(command));
    return kExitOk;
}
