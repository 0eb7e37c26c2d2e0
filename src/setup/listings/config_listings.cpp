// The listings of the nodes and of the general settings.
#include <string_view>

#include "common/text/field_text.h"
#include "common/text/string_printf.h"
#include "config/archiver_commands.h"
#include "config/config_options.h"
#include "setup/listings/listing_texts.h"
#include "setup/settings/choice_lists.h"

namespace {

constexpr std::string_view kArchiverNames[] = {"ARC", "ZIP", "LZH", "PAK", "ZOO", "ARJ",
                                               "SQZ", "",    "UC2", "RAR", "JAR"};
constexpr std::string_view kStatusNames[] = {"None", "Hold", "Crash", "Hold/Direct", "Crash/Direct", "Direct"};

std::string archiverName(uint8_t archiver) {
    if (archiver == 0xFF) return "None";
    if (archiver < std::size(kArchiverNames) && !kArchiverNames[archiver].empty())
        return std::string(kArchiverNames[archiver]);
    return "** unknown **";
}

std::string yesNo(bool on) { return on ? "Yes" : "No"; }
char when(bool on, char letter) { return on ? letter : '-'; }

std::string nodeBlock(const NodeRecord& n) {
    std::string text = "\n" + dashes(79) + "\n\nSystem           : " + formatAddress(n.node) + "\n";
    if (n.viaNode.zone != 0) text += "Via system       : " + formatAddress(n.viaNode) + "\n";
    if (!n.sysopName.empty()) text += "SysOp            : " + std::string(n.sysopName.view()) + "\n\n";
    std::string groups;
    for (int g = 0; g < kGroupCount; ++g)
        if ((n.groupMask & (uint32_t{1} << g)) != 0) groups += static_cast<char>('A' + g);
    text += "Groups           : " + groups + "\n" + stringPrintf("Write level      : %u\n", n.writeLevel);
    text += "Capability       : " + std::string(n.capability == kNodeStoneAge    ? "Stone Age"
                                                : n.capability == kNodeType2Plus ? "Type 2+"
                                                                                 : "** unknown **");
    text += "\nArchiver         : " + archiverName(n.archiver);
    text += "\nFile Att status  : " +
            (n.outStatus < std::size(kStatusNames) ? std::string(kStatusNames[n.outStatus]) : "** unknown **");
    const uint16_t o = n.options;
    text +=
        stringPrintf("\nSwitches         : %c%c%c%c%c%c%c%c%c\n", when(o & kNodeActive, 'A'),
                     when(o & kNodePackNetmail, 'P'), when(o & kNodeRoutePoint, 'R'),
                     when(o & kNodeForwardRequests, 'F'), when(o & kNodeNotify, 'N'), when(o & kNodeRemoteMaint, 'M'),
                     when(o & kNodeAllowRescan, 'S'), when(o & kNodeReformatDate, 'D'), when(o & kNodeTinySeenBy, 'T'));
    // The passwords themselves are never written into a listing.
    text += "AreaMgr password : " + std::string(n.areaMgrPwd.empty() ? "" : "********") + "\n";
    text += "Packet password  : " + std::string(n.packetPwd.empty() ? "" : "********") + "\n";
    text += std::string{static_cast<char>(200), static_cast<char>(205)} +
            "> Ignore pwd   : " + yesNo(o & kNodeIgnorePassword) + "\n";
    return text;
}

std::string choiceName(std::span<const Choice> choices, uint32_t value) {
    for (const Choice& c : choices)
        if (c.value == value) return std::string(c.name);
    return "** unknown **";
}

std::string textOrNot(std::string_view text) { return text.empty() ? "Not defined" : std::string(text); }
std::string numberOrNot(unsigned value) { return value == 0 ? "Not defined\n" : stringPrintf("%u\n", value); }
std::string boardOrNot(unsigned board) { return board == 0 ? "Not defined" : std::to_string(board); }

struct BitLine {
    const char* format;
    uint16_t bit;
};

std::string bitLines(uint16_t word, std::initializer_list<BitLine> lines) {
    std::string text;
    for (const BitLine& line : lines) text += stringPrintf(line.format, yesNo((word & line.bit) != 0).c_str());
    return text;
}

std::string netmailBoards(const ConfigRecord& c) {
    std::string text;
    for (int k = 0; k < kAkaCount; ++k) {
        if (c.netmailBoard[k] == 0) continue;
        if (text.empty()) text = "Netmail boards\n";
        text += (k == 0 ? std::string("\n  Main              : ") : stringPrintf("\n  AKA %-2d            : ", k)) +
                stringPrintf("%u\n", c.netmailBoard[k]) +
                stringPrintf("    Comment         : %-51s\n", std::string(fieldText(c.netBoardComment[k])).c_str()) +
                stringPrintf("    # Messages      : %u\n", c.netBoardMsgs[k]) +
                stringPrintf("    # Days old      : %u\n", c.netBoardDaysOld[k]) +
                stringPrintf("    # Days rcvd     : %u\n", c.netBoardDaysRcvd[k]);
    }
    return text;
}

// The slots both tables list in this order, then the one each has of its own.
constexpr std::pair<const char*, int> kCommonSlots[] = {
    {"ARC", kSlotArc}, {"ZIP", kSlotZip}, {"LZH", kSlotLzh}, {"PAK", kSlotPak}, {"ZOO", kSlotZoo},
    {"ARJ", kSlotArj}, {"SQZ", kSlotSqz}, {"UC2", kSlotUc2}, {"RAR", kSlotRar}, {"JAR", kSlotJar}};

std::string commandLines(const char (&commands)[kArchiverSlotCount][48], std::pair<const char*, int> last) {
    std::string text;
    const auto line = [&](const std::pair<const char*, int>& slot) {
        text +=
            stringPrintf("           %-7s : %s\n", slot.first, std::string(fieldText(commands[slot.second])).c_str());
    };
    for (const auto& slot : kCommonSlots) line(slot);
    line(last);
    return text;
}

}  // namespace

std::string listNodeConfig(const ListingInput& in) {
    std::string text = listingHeader(in, "Node configuration", "\n\n") +
                       "Switches:  A - Active\n"
                       "           P - Pack netmail\n"
                       "           R - Route point\n"
                       "           F - Forward requests\n"
                       "           N - Notify\n"
                       "           M - Remote maintenance\n"
                       "           S - Allow rescan\n"
                       "           D - Reformat date\n"
                       "           T - Tiny SEEN-BY\n";
    if (in.nodes.empty()) return text + "\nThere are no nodes defined.\n";
    for (const NodeRecord& node : in.nodes) text += nodeBlock(node);
    return text + "\n" + dashes(79) + "\n";
}

std::string listGeneralInfo(const ListingInput& in) {
    const ConfigRecord& c = in.config;
    const auto field = [](const char* format, std::string_view value) {
        return stringPrintf(format, textOrNot(value).c_str());
    };
    std::string t = listingHeader(in, "General configuration", "\n\n");
    t += field("SysOp Name         : %s\n\n", fieldText(c.sysopName));
    t += "Mailer             : " + choiceName(kMailerChoices, c.mailer) + "\n";
    t += "BBS program        : " + choiceName(kBbsProgramChoices, c.bbsProgram) + "\n\n";
    t += field("Pers. mail path    : %s\n", fieldText(c.persMailPath));
    t += field("+-> Topic 1        : %s\n", fieldText(c.topic1)) +
         field("+-> Topic 2        : %s\n", fieldText(c.topic2));
    t += bitLines(c.mailOptions, {{"Include netmail    : %s\n\n", kMailIncludeNetmail}});
    t += bitLines(c.mbOptions, {{"Incl.sent by SysOp : %s\n\n", kMbIncludeSentMail}});
    t += field("Log file name      : %s\n", fieldText(c.logFileName)) +
         field("Area Manager log   : %s\n", fieldText(c.areaMgrLogName)) +
         field("Toss summary       : %s\n\n", fieldText(c.tossSummaryFile));
    t += bitLines(c.mailOptions, {{"Dup detection      : %s\n", kMailDupeDetection}});
    t += "Maximum PKT size   : " + numberOrNot(c.maxPktSizeKb) +
         "Maximum bundle size: " + numberOrNot(c.maxBundleSizeKb);
    t += bitLines(c.mailOptions, {{"Kill empty netmail : %s\n", kMailKillEmptyNetmail},
                                  {"Kill bad ARCmail   : %s\n", kMailKillBadArcmail},
                                  {"ARCmail compatible : %s\n", kMailOutOfZone},
                                  {"Ext. bundle names  : %s\n", kMailExtBundleNames},
                                  {"Check PKT dest.    : %s\n", kMailCheckPktDest}});
    t += "Max net messages   : " + numberOrNot(c.maxNetMsgs);
    t += bitLines(c.mailOptions, {{"Keep exported netm.: %s\n", kMailKeepExportedNetmail},
                                  {"Remove net kludges : %s\n", kMailRemoveNetmailKludges},
                                  {"Set Pvt on import  : %s\n\n", kMailSetPvtOnImport}});
    t += bitLines(c.mgrOptions, {{"Keep requests      : %s\n", kMgrKeepRequests},
                                 {"Keep receipts      : %s\n", kMgrKeepReceipts},
                                 {"Allow PASSWORD     : %s\n", kMgrAllowPassword},
                                 {"Allow PKTPWD       : %s\n", kMgrAllowPktPwd},
                                 {"Allow ACTIVE       : %s\n", kMgrAllowActive},
                                 {"Allow COMPRESSION  : %s\n", kMgrAllowCompression},
                                 {"Allow NOTIFY       : %s\n", kMgrAllowNotify},
                                 {"Allow +ALL         : %s\n", kMgrAllowPlusAll},
                                 {"Auto-disconnect    : %s\n\n", kMgrAutoDisconnect}});
    t += bitLines(c.mbOptions, {{"Sort new messages  : %s\n", kMbSortNewMessages},
                                {"+-> Use subject    : %s\n", kMbSortUseSubject},
                                {"Update reply chains: %s\n", kMbUpdateReplyChains},
                                {"Quick toss         : %s\n", kMbQuickToss},
                                {"Scan Always        : %s\n\n", kMbScanAlways},
                                {"Import netmail\nto SysOp           : %s\n", kMbImportNetmailToSysop},
                                {"Remove Re:         : %s\n", kMbRemoveRe},
                                {"Strip soft cr      : %s\n", kMbRemoveSoftCr},
                                {"Strip lf           : %s\n\n", kMbRemoveLf}});
    t += bitLines(c.genOptions, {{"Monochrome         : %s\n\n", kGenMonochrome}});
    t += netmailBoards(c);
    t += "\nBad messages       : " + boardOrNot(c.badBoard) + "\nDuplicate messages : " + boardOrNot(c.dupBoard) +
         "\nRecovery board     : " + boardOrNot(c.recoveryBoard) + "\n\n";
    t += field("Message base       : %s\n", fieldText(c.messageBasePath)) +
         field("Netmail messages   : %s\n", fieldText(c.netmailPath)) +
         field("Incoming mail      : %s\n", fieldText(c.inboundPath)) +
         field("Outgoing mail      : %s\n", fieldText(c.outboundPath)) +
         field("Outgoing backup    : %s\n\n", fieldText(c.outboundBackupPath));
    t += field("Local PKTs         : %s\n", fieldText(c.localPktPath)) +
         field("Semaphore          : %s\n", fieldText(c.semaphorePath)) +
         field("Sent netmail       : %s\n", fieldText(c.sentNetmailPath)) +
         field("Rcvd netmail       : %s\n", fieldText(c.rcvdNetmailPath));
    const std::string defaultName =
        c.defCompression == 7 ? "Custom" : choiceName(kCompressionChoices, c.defCompression);
    t += "\nCompression programs\n\n           Default : " + defaultName + "\n";
    t += commandLines(c.arcCmd, {"-?-", kSlotCustom});
    t += "\nDecompression programs\n\n";
    t += commandLines(c.unarcCmd, {"GUS", kSlotGus});
    return t;
}
