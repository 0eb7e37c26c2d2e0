/*
 * Decides whether a netmail is imported and into which board, then adjusts its fields for storing.
 * chooseImport works by exclusion: the first test that turns the message down gives the verdict,
 * and only a message that passes them all gets a board number. prepareForImport is meant for those
 * messages alone.
 */
#include "tosser/import/import_rules.h"

#include <string>
#include <string_view>

#include "common/message/message_record.h"
#include "common/text/field_text.h"
#include "common/text/text_compare.h"
#include "config/config_options.h"
#include "config/config_record.h"
#include "config/records/netmail_board.h"
#include "tosser/toss/personal_mail.h"

namespace {

constexpr std::string_view kRobots[] = {"ALLFIX", "FILEFIX", "FILEMGR", "RAID", "FFGATE"};
constexpr size_t kMaxAttachSubject = 71;

bool isOwnAddress(const ConfigRecord& cfg, const FtnAddress& address) {
    for (const AkaEntry& aka : cfg.akaList)
        if (aka.address.zone != 0 && aka.address == address) return true;
    return false;
}

bool isRobot(std::string_view to) {
    // A prefix is enough, in upper or lower case: "Raid robot" matches RAID, and so does "Raider".
    for (std::string_view robot : kRobots)
        if (to.size() >= robot.size() && compareNoCaseN(to, robot, robot.size()) == 0) return true;
    return false;
}

}  // namespace

ImportChoice chooseImport(const ConfigRecord& cfg, MessageRecord& message) {
    const std::string_view sysop = fieldText(cfg.sysopName);
    // Replaced before the tests, so those below see the configured name; a message turned down
    // afterwards keeps the change.
    if (compareNoCase(message.toName.view(), "SysOp") == 0) message.toName.set(sysop);
    if (!isOwnAddress(cfg, message.destination)) return {ImportVerdict::notForUs};
    const std::string_view to = message.toName.view();
    if (isRobot(to)) return {ImportVerdict::robot};
    // An empty recipient must not match an empty sysop name.
    if (!(cfg.mbOptions & kMbImportNetmailToSysop) &&
        ((!to.empty() && compareNoCase(to, sysop) == 0) || isUserName(cfg, to)))
        return {ImportVerdict::sysop};
    const int board = netmailBoardOf(cfg, message.destination);
    if (board <= 0) return {ImportVerdict::noBoard};
    return {ImportVerdict::import, static_cast<uint16_t>(board)};
}

void prepareForImport(const ConfigRecord& cfg, std::string_view inboundDir, MessageRecord& message) {
    const std::string_view subject = message.subject.view();
    if ((message.attribute & kAttrFileAttached) && subject.find_first_of("\\/") == std::string_view::npos) {
        // The directory must end in its separator, as none is added. One of 40 characters leaves
        // 31 for the name; with a longer name the subject stays as it is instead of being cut.
        if (inboundDir.size() + subject.size() <= kMaxAttachSubject)
            message.subject.set(std::string(inboundDir) + std::string(subject));
    }
    if (cfg.mailOptions & kMailSetPvtOnImport) message.attribute |= kAttrPrivate;
}
