#include "tosser/pack/pack_command.h"

#include <string>

#include "common/run/exit_codes.h"
#include "common/run/switch_parser.h"
#include "msgbase/hudson/hudson_writer.h"
#include "msgbase/msg/netmail_scan.h"
#include "tosser/pack/pack_commit.h"
#include "tosser/pack/pack_netmail.h"
#include "tosser/pack/smtp_pass.h"
#include "tosser/run/command_close.h"
#include "tosser/run/command_open.h"
#include "tosser/run/command_run.h"

namespace {

// The words after "Pack" form one rule; the switches come from the command line's switch bits.
std::string commandLineRule(int argc, char** argv) {
    std::string rule;
    // Starts after the program name and the command word. From "Pack 2:5/1 /I 2:5/2" the rule
    // becomes "2:5/1 2:5/2".
    for (int i = 2; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word.empty() || word.front() == '/' || word.front() == '-') continue;
        if (!rule.empty()) rule += ' ';
        rule += word;
    }
    return rule;
}

}  // namespace

int packCommand(CommandRun& command, int argc, char** argv) {
    RunContext& run = command.run;
    const uint32_t sw = run.switches;
    recoverPackJournal(command.netmail);
    NetmailScanHooks hooks;
    openCommand(command, (sw & switchBit('A')) ? NetmailRequests::skip : NetmailRequests::answer, hooks);
    // A message that could not be written into its packet is logged and stays for the next run; the exit code has
    // never shown it.
    static_cast<void>(packNetmail(command, commandLineRule(argc, argv), sw & ~switchBit('A')));
    command.archivers->finishAll();
    sendWaitingSmtpMail(command);
    // The packed netmail is committed by its journal already: a failed save is logged and does not change the exit
    // code.
    static_cast<void>(closeCommand(command));
    return kExitOk;
}
