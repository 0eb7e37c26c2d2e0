#pragma once
// The pass over the netmail directory with which every tosser command begins.
#include <cstdint>
#include <string_view>

#include "common/address/ftn_address.h"

struct MsgEntry;
struct NetmailDirectory;
struct RunContext;

enum class AnswerCommit { committed, discarded };

// The parts of other subsystems the pass calls into. The defaults do nothing and take no
// request, so requests stay untouched in the directory until a handler is given.
class NetmailScanHooks {
public:
    virtual ~NetmailScanHooks() = default;

    // The AreaMgr and PING names a request can be addressed to.
    [[nodiscard]] virtual bool isAreaMgrName(std::string_view /*toName*/) { return false; }
    [[nodiscard]] virtual bool isPingName(std::string_view /*toName*/) { return false; }
    // Handles the request in the run's message; 0 means handled normally.
    virtual int processAreaMgr(NetmailDirectory& /*netmail*/, const MsgEntry& /*entry*/) { return 1; }
    virtual int processPing(NetmailDirectory& /*netmail*/, const MsgEntry& /*entry*/, int /*akaIndex*/) { return 1; }
    // After processAreaMgr: whether its answer (the replies and staged files) was committed.
    virtual void areaMgrAnswered(AnswerCommit /*commit*/) {}

    // Outbound bundle bookkeeping: cleared at the start, the size of each waiting ARCmail
    // attach added for its destination node, and the outbound purged at the end.
    virtual void clearBundles() {}
    virtual void addWaitingBundle(const FtnAddress& /*node*/, int64_t /*bytes*/) {}
    virtual void purgeOutbound(NetmailDirectory& /*netmail*/) {}
};

// Removes the temporary files an earlier run left, kills empty netmail and dead ARCmail
// attaches (when configured), moves sent and received mail to their directories, then
// answers the AreaMgr and PING requests found (neither with NetmailRequests::skip, the /A switch).
// AreaMgr and PING requests of the netmail directory pass: answered, or left for a later run (/A).
enum class NetmailRequests { answer, skip };
void scanNetmailDirectory(NetmailDirectory& netmail, NetmailRequests requestMode, NetmailScanHooks& hooks);

// Every line (CR or LF ended) is empty or a kludge line beginning with byte 0x01.
[[nodiscard]] bool msgTextIsEmpty(std::string_view text);
