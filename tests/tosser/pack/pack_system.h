#pragma once
// A system directory for "TolvoW64 Pack": netmail written as .msg files, tolvo.pck rules, and the packets and
// bundles Pack leaves in the outbound directory.
#include <cstring>
#include <string>
#include <vector>

#include "common/address/ftn_address.h"
#include "common/message/message_record.h"
#include "config/records/pack_rules_file.h"
#include "msgbase/msg/msg_file.h"
#include "msgbase/msg/msg_files.h"
#include "tosser/toss_system.h"

struct NetmailFile {
    FtnAddress from;
    FtnAddress to;
    uint16_t attributes = kAttrLocal | kAttrPrivate;
    std::string text = "Hello\r";
    std::string toName = "Bob";
    std::string subject = "Test";
};

class PackSystem : public TossSystem {
public:
    PackSystem() { config().mailer = 3; }

    // N.msg in the netmail directory with INTL and point kludges as a local editor writes them.
    void writeNetmail(unsigned number, const NetmailFile& m) const {
        MsgHeader h{};
        std::strcpy(h.fromUserName, "Test Sysop");
        std::strncpy(h.toUserName, m.toName.c_str(), sizeof h.toUserName - 1);
        std::strncpy(h.subject, m.subject.c_str(), sizeof h.subject - 1);
        std::strcpy(h.dateTime, "01 Jan 24  12:00:00");
        h.origNet = m.from.net;
        h.origNode = m.from.node;
        h.destNet = m.to.net;
        h.destNode = m.to.node;
        h.attribute = m.attributes;
        std::string text = "\x01INTL " + std::to_string(m.to.zone) + ":" + std::to_string(m.to.net) + "/" +
                           std::to_string(m.to.node) + " " + std::to_string(m.from.zone) + ":" +
                           std::to_string(m.from.net) + "/" + std::to_string(m.from.node) + "\r";
        if (m.to.point) text += "\x01TOPT " + std::to_string(m.to.point) + "\r";
        if (m.from.point)
            text +=
                "\x01"
                "FMPT " +
                std::to_string(m.from.point) + "\r";
        text += m.text;
        ASSERT_EQ(createMsgFile(path("netmail/" + std::to_string(number) + ".msg"), h, text, false),
                  MsgWriteStatus::ok);
    }

    void writeRules(const std::vector<std::string>& rules) const {
        PackRulesFile file{};
        for (size_t i = 0; i < rules.size(); ++i) std::strncpy(file.rules[i].text, rules[i].c_str(), kPackRuleSize - 1);
        dir.write(kPackRulesFileName.data(), std::string(reinterpret_cast<const char*>(&file), sizeof file));
    }

    ProgramResult pack(std::vector<std::string> words = {}) const {
        std::vector<std::string> args{"Pack"};
        args.insert(args.end(), words.begin(), words.end());
        return runProgram(system, "TolvoW64", args);
    }

    // The loose packets (uncompressed nodes) of the outbound directory and its point and zone directories.
    std::vector<StoredMessage> outboundPackets(const std::string& sub = "outbound/") const {
        return ::packetMessages(path(sub), "*.pkt");
    }
};
