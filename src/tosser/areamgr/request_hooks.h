#pragma once
// The AreaMgr and PING answers of the netmail directory pass, shared by every command that answers requests.
#include "msgbase/msg/netmail_scan.h"
#include "tosser/areamgr/areamgr_request.h"

struct CommandRun;

class RequestHooks : public NetmailScanHooks {
public:
    explicit RequestHooks(CommandRun& command) : command_(command) {}

    [[nodiscard]] bool isAreaMgrName(std::string_view toName) override;
    [[nodiscard]] bool isPingName(std::string_view toName) override;
    int processAreaMgr(NetmailDirectory& netmail, const MsgEntry& entry) override;
    void areaMgrAnswered(AnswerCommit commit) override;
    int processPing(NetmailDirectory& netmail, const MsgEntry& entry, int akaIndex) override;

protected:
    CommandRun& command_;

private:
    AreaMgrRun mgr_;
};
