/*
 * Turns the option words of the command line into directories of the configuration and renumbers
 * them in the order given; without /N nothing is touched. A table ties each word to a path field,
 * and one routine handles whichever directory was named. The netmail directory differs from the
 * others: a lock file may have to be held before its messages are renamed, and rescan semaphores
 * may be created afterwards. The renaming itself is left to renumberMsgDirectory.
 */
#include "tools/netmail/msgm_command.h"

#include <cstdint>
#include <string>

#include "common/run/exit_codes.h"
#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "common/text/text_compare.h"
#include "config/rescan_semaphores.h"
#include "platform/file_handle.h"
#include "platform/locks.h"
#include "platform/paths.h"
#include "tools/netmail/msg_renumber.h"
#include "tools/tool_switches.h"
#include "tools/tools_run.h"

namespace {

constexpr uint16_t kMailerInterMail = 1;
constexpr uint16_t kMailerBinkley = 3;
constexpr int64_t kInterMailLockBytes = 1000;

struct MsgDirectoryOption {
    std::string_view word;
    // A pointer to the field, not its value, so the table can be constant and is applied to the
    // run's configuration with cfg.*option.path. It accepts only fields of exactly 48 characters.
    const char (ConfigRecord::*path)[48];
    std::string_view what;
};

const MsgDirectoryOption kOptions[] = {
    {"-net", &ConfigRecord::netmailPath, "netmail directory"},
    {"-sent", &ConfigRecord::sentNetmailPath, "sent messages directory"},
    {"-rcvd", &ConfigRecord::rcvdNetmailPath, "received messages directory"},
    {"-pmail", &ConfigRecord::persMailPath, "personal mail directory"},
};

// InterMail does not touch the netmail directory while its "imrenum.now" is held.
class InterMailRenumberLock {
public:
    bool take(const std::string& semaphoreDir) {
        file_ = File::opened(joinPath(semaphoreDir, "imrenum.now"), kOpenReadWrite | kOpenCreate | kOpenTruncate);
        // Opening the file is not enough, the byte range must be locked too. On false the caller
        // must leave the directory alone.
        return file_ && lockRange(file_.fd(), 0, kInterMailLockBytes) == LockResult::Locked;
    }
    // The body runs before file_ is destroyed, so the range is released while the descriptor is
    // still open. An object whose take was not called holds no file and does nothing here.
    ~InterMailRenumberLock() {
        if (file_) (void)unlockRange(file_.fd(), 0, kInterMailLockBytes);
    }

private:
    File file_;
};

void processDirectory(ToolsRun& tools, const MsgDirectoryOption& option) {
    const RunContext& run = tools.run;
    const ConfigRecord& cfg = run.config;
    const std::string dir = run.directory(cfg.*option.path);
    const std::string semaphores = run.directory(cfg.semaphorePath);
    const bool netmail = option.path == &ConfigRecord::netmailPath;
    // Lives until the function returns, so a lock taken below covers the renames and the
    // semaphores made after them.
    InterMailRenumberLock interMail;
    if (netmail && cfg.mailer == kMailerInterMail && !semaphores.empty() && !interMail.take(semaphores)) {
        logMessage("Can't renumber netmail directory", LOG_ALWAYS);
        logPrintf(LOG_ALWAYS, "Processing netmail directory: %s", printableText(dir).c_str());
        return;
    }
    const std::string what(option.what);
    logPrintf(LOG_ALWAYS, "Processing %s: %s", what.c_str(), printableText(dir).c_str());
    if (dir.empty()) {
        logPrintf(LOG_ALWAYS, "The %s is not set", what.c_str());
        return;
    }
    (void)renumberMsgDirectory(dir);
    if (netmail && cfg.mailer != kMailerBinkley && !semaphores.empty()) createRescanSemaphores(semaphores, cfg.mailer);
}

}  // namespace

int msgmCommand(ToolsRun& tools, int argc, char** argv) {
    const uint32_t switches = parseToolSwitches(argc, argv, switchBit('N'));
    writeRunHeader(switches);
    if (!(switches & switchBit('N'))) {
        logMessage("Nothing to do!", LOG_ALWAYS);
        return kExitOk;
    }
    // Options start at 2, behind the program and the command name. An unknown word is logged and
    // the next one still handled; the exit code stays kExitOk.
    for (int i = 2; i < argc; ++i) {
        const MsgDirectoryOption* found = nullptr;
        for (const MsgDirectoryOption& option : kOptions)
            if (compareNoCase(option.word, argv[i]) == 0) found = &option;
        if (found)
            processDirectory(tools, *found);
        else
            logPrintf(LOG_ALWAYS, "Unknown command line option: %s", printableText(argv[i]).c_str());
    }
    return kExitOk;
}
