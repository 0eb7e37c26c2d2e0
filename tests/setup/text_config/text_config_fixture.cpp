/*
 * Builds one complete set of configuration files under a TestSystem's root. writeEverySetting
 * fills the ConfigRecord in memory and saves it, then has the areas, nodes, area defaults and pack
 * rules written one after the other. The record must be filled first, because both area writers
 * open their files with its maxExports. Besides ordinary values the data holds bits without a menu
 * item, bytes in reserved ranges and leftovers behind terminators, so a conversion that drops or
 * moves something shows up when the files are compared. configFiles reads a directory's files back
 * for that.
 */
#include "text_config_fixture.h"

#include <cstring>
#include <fstream>

#include "common/text/field_text.h"
#include "config/archiver_commands.h"
#include "config/config_options.h"
#include "config/records/pack_rules_file.h"
#include "config/records/record_file.h"
#include "support/toss_samples.h"

namespace {

// Changes only system.config in memory; nothing reaches the disk before writeConfig. Lists are
// filled with gaps (AKAs 1, 3 and 31, uplinks 0 and 5, groups 0 and 25), so code that closes gaps
// or renumbers entries gives itself away.
void fillConfig(TestSystem& system) {
    ConfigRecord& c = system.config;
    c.lastMsgIdSerial = 0x12345678;
    c.internetOptions = kInternetSendSmtp;
    // Passed on to openRecordFile for the areas and the area defaults. fillAreas uses export
    // entries up to index 5, so this can't become smaller than 6.
    c.maxExports = 70;
    c.mgrOptions = kMgrKeepRequests | kMgrUplinkAreasList | kMgrAllowPlusAll | kMgrAllowCompression;
    c.genOptions = kGenFolderUseComment | kGenControlCodes | kGenTolkitMtAware;
    c.mbOptions = kMbSortNewMessages | kMbReTear | kMbRemoveSoftCr | kMbQuickToss | kMbImportNetmailToSysop;
    c.mailOptions =
        kMailCheckPktDest | kMailDupeDetection | kMailBusyFlags | kMailExtBundleNames | kMailKillEmptyNetmail | 0x0000;
    c.maxPktSizeKb = 512;
    c.dupRecsK = 99;
    c.mailer = 3;
    c.bbsProgram = 5;
    c.maxBundleSizeKb = 2048;
    c.autoRenumber = 32000;
    c.maxNetMsgs = 300;
    c.logMask = 0xFFFF;  // 0x4000 has no menu item: carried unnamed
    c.logStyle = 4;
    c.activeTimeOut = 5;
    c.maxMsgSizeKb = 128;
    c.defRescanSize = 250;
    c.oldMsgDays = 60;
    setPingSetting(c, kPingBitNoTrace, false);
    setPingSetting(c, kPingBitNoKeepPingResponses, false);
    c.colorSet = 2;
    c.defCompression = 1;
    c.tearType = 1;
    setFieldText(c.customTear, "Tolvo rules");
    setFieldText(c.tossSummaryFile, system.root + "summary.log");
    c.recoveryBoard = 3;
    c.badBoard = 1;
    c.dupBoard = 2;
    setFieldText(c.topic1, "TOLVO");
    setFieldText(c.topic2, "FIDO");
    system.setDirectory(c.semaphorePath, "sema");
    system.setDirectory(c.persMailPath, "pers");
    system.setDirectory(c.inboundBackupPath, "inbak");
    system.setDirectory(c.aeAreasGldPath, "gld");
    setFieldText(c.areaMgrLogName, system.root + "areamgr.log");
    setFieldText(c.groupNames[0], "Fidonet echoes");
    setFieldText(c.groupNames[25], "Local ones");
    setFieldText(c.users[0].name, "Second User");
    setFieldText(c.users[7].name, "Eighth User");
    setFieldText(c.emailAddress, "sysop@example.org");
    setFieldText(c.smtpServer, "127.0.0.1");
    setFieldText(c.tossedAreasList, system.root + "tossed.lst");
    setFieldText(c.arcCmd[kSlotCustom], "mypack %a %f");
    setFieldText(c.preUnarcCmd, "before-unpack");
    c.akaList[0].fakenet = 20999;
    c.akaList[1].address = {2, 5020, 999, 1};
    // Uplink 0 and the JAM area both name this entry by its index (originAka = 3), so moving it
    // changes what they refer to.
    c.akaList[3].address = {21, 1, 2, 0};
    c.akaList[3].fakenet = 7;
    c.akaList[31].address = {2, 5020, 999, 0};  // the main address again: referred to by number

    UplinkEntry& u = c.uplinks[0];
    u.uplink = {2, 5020, 1, 0};
    setFieldText(u.areaFixProg, "AreaFix");
    setFieldText(u.areaFixPwd, "UPSECRET");
    setFieldText(u.areasFileName, "uplink.bcl");
    u.areasFileType = 2;
    // One bit for each group, the lowest for group A: 0x03 is A and B.
    u.authGroups = 0x03;
    u.originAka = 3;
    u.uplinkOptions = kUplinkAddPlus | kUplinkUnconditional;
    u.bclReportType = 1;
    c.uplinks[5].uplink = {2, 5020, 2, 0};
    c.uplinks[5].reservedAt56[2] = 0x42;

    setFieldText(c.netBoardComment[0], "Main netmail");
    c.netBoardOptions[0] = 0x0005;
    c.netmailBoard[0] = 4;
    c.netBoardReadSec.level[0] = 10;
    c.netBoardReadSec.entry[0].flags[1] = 0x81;
    c.netBoardTemplateSec.entry[0].unused[2] = 0x99;  // never named
    c.netmailBoard[3] = 5;
    c.netBoardAttr[3] = 0x28;  // Handles only
    c.netBoardAltGroups[3][2] = 7;

    c.reservedAt6[3] = 7;
    c.reservedAt18112[10] = 0xAB;
    // memcpy puts in exactly two bytes without a terminator and leaves the name in front of them
    // alone. Reading the field as text stops before them, so only a comparison of bytes sees them.
    std::memcpy(c.sysopName + 20, "XY", 2);  // bytes behind the terminator
}

// A failing ASSERT leaves only this function: writeEverySetting still goes on to the next file,
// but the test counts as failed. Called from SetUp, such a failure keeps the test body from
// running.
void fillAreas(const TestSystem& system) {
    RecordFile file;
    RecordFileOptions options;
    options.maxExports = system.config.maxExports;
    ASSERT_EQ(file.openRecordFile(system.root, RecordFileKind::areas, options), RecordFileStatus::ok);
    // The three areas are built in the same record buffer. Without zeroing it first, the Hudson
    // area would inherit the JAM base, time stamps and security fields of the area before it.
    const auto clear = [&] { std::fill(file.recordBuffer().begin(), file.recordBuffer().end(), 0); };

    clear();
    AreaRecord* a = &file.areaRecord();
    a->areaName.set("AAA.JAM");
    a->comment.set("A JAM area");
    a->jamBase.set(system.root + "msgbase/aaajam");
    a->options = kAreaActive | kAreaSecurity | kAreaUseSeenBy | kAreaAreaFix | kAreaBbsExport | kAreaNoRescan;
    a->writeLevel = 100;
    a->groupMask = 1u << 2;
    a->boardCode = 77;
    a->originLine.set("The JAM origin");
    a->originAka = 3;
    // Bits 1 and 31. The top bit turns the value negative wherever it is handled as a signed
    // 32-bit number.
    a->seenByAkas = 0x80000002;
    a->maxMsgs = 500;
    a->daysOld = 30;
    a->daysRcvd = 20;
    // The flag bytes all differ, so a changed byte order can't go unnoticed.
    a->readSec = {5, {1, 2, 3, 4}, {0, 0, 0, 0x80}};
    a->writeSec.level = 6;
    a->sysopSec.notFlags[0] = 0x10;
    a->templateSec = 3;
    a->templateFlags[3] = 0x40;
    a->securityOrder = kSecurityOrderCurrent;
    a->netReplyBoard = 9;
    a->areaType = 2;
    a->bbsAttr = kBbsEchoInfo | kBbsAliasesAllowed | kBbsDeletes;
    a->bbsAttr2 = 1;
    a->bbsGroup = 11;
    a->bbsAltGroups[1] = 12;
    a->msgKinds = 3;
    a->qwkName.set("AAAJAM");
    a->minAge = 18;
    a->bbsAttrEx = kBbsTaglines | kBbsMailCheck;
    a->replyStatus = 2;
    a->templateGroups = 0x81;
    a->aliases = 1;
    a->lastTossed = 1700000000;
    a->lastScanned = 1700000500;
    a->areaFlags = kAreaModified;
    a->reserved331[5] = 0x5A;
    // The list is entries 0 to 2. Entries 3 and 4 are not filled, and that gap ends it before the
    // entry at index 5. The listed addresses are those of the three nodes fillNodes writes.
    auto exports = file.exportEntries();
    exports[0] = {{2, 5020, 1, 0}, 0};
    exports[1] = {{2, 5020, 2, 0}, kExportReadOnly};
    exports[2] = {{2, 5020, 2, 1}, kExportLocked | 0x0100};  // a flag bit no menu has
    exports[5] = {{9, 9, 9, 9}, 0};                          // behind the end of the list
    // The records go in at positions 0, 1 and 2, which is also the alphabetical order of their
    // names.
    ASSERT_TRUE(file.insertRecord(0));

    clear();
    a = &file.areaRecord();
    a->areaName.set("BBB.HUDSON");
    // A board number in place of a jamBase makes this the Hudson area; the third record sets
    // neither and is the pass-through one.
    a->board = 10;
    a->options = kAreaActive | kAreaLocal | kAreaKeepSysop | kAreaArrivalDate | kAreaTinyPath;
    a->groupMask = 1;
    a->originLine.set("Hudson origin");
    file.exportEntries()[0] = {{2, 5020, 2, 0}, kExportWriteOnly};
    ASSERT_TRUE(file.insertRecord(1));

    clear();
    a = &file.areaRecord();
    a->areaName.set("CCC.PASS");
    a->options = kAreaActive | kAreaTinySeenBy | kAreaAutoDisconnected | 0x0400;
    a->groupMask = 0x3;  // two groups: not a menu value, carried unnamed
    a->oldSeenByAkas = 0x0004;
    file.exportEntries()[0] = {{2, 5020, 1, 0}, 0};
    ASSERT_TRUE(file.insertRecord(2));
    ASSERT_TRUE(file.closeRecordFile());
}

// Each node starts from a new sampleNode, so the many settings of the first one don't carry over
// to the others; push_back stores a copy before n is assigned again.
void fillNodes(const TestSystem& system) {
    std::vector<NodeRecord> nodes;
    NodeRecord n = sampleNode({2, 5020, 1, 0}, "PKTPW", 10);
    n.viaNode = {2, 5020, 3, 0};
    n.options |= kNodeForwardRequests | kNodeRemoteMaint | kNodeNoSysopMail | kNodeAllowRescan | kNodeNotify |
                 kNodeIgnorePassword | kNodePackNetmail;
    n.archiver = 1;
    // Bits 0, 2 and 25: groups A, C and Z, the last one being the highest group named in
    // fillConfig.
    n.groupMask = 0x2000005;
    n.outStatus = kOutStatusCrashDirect;
    n.areaMgrPwd.set("mgrpass");
    n.useAka = 4;
    n.lastRcvd = 1700001000;
    n.lastSent = 1700002000;
    n.lastNewBundle = 1700003000;
    n.fileBox.set(system.root + "box/");
    n.autoPassiveDays = 30;
    n.autoPassiveSizeKb = 9999;
    n.lastBcl = 1700004000;
    n.autoBclDays = 7;
    n.refTime = 1700005000;
    n.email.set("node1@example.org");
    n.reserved175[0] = 1;
    nodes.push_back(n);
    n = sampleNode({2, 5020, 2, 0});
    n.capability = kNodeStoneAge;
    n.archiver = 7;
    nodes.push_back(n);
    n = sampleNode({2, 5020, 2, 1}, "POINT");
    n.archiver = 0x33;  // no menu has it
    nodes.push_back(n);
    ASSERT_TRUE(writeNodeFile(system, nodes));
}

void fillAreaDefaults(const TestSystem& system) {
    RecordFile file;
    RecordFileOptions options;
    options.maxExports = system.config.maxExports;
    ASSERT_EQ(file.openRecordFile(system.root, RecordFileKind::areaDefaults, options), RecordFileStatus::ok);
    std::fill(file.recordBuffer().begin(), file.recordBuffer().end(), 0);
    AreaRecord& d = file.areaRecord();
    // This file holds a single record, at position 0. Its jamBase is just the directory, ending in
    // a slash, where the JAM area in fillAreas has a full base name.
    d.board = kDefaultBoardJam;
    d.jamBase.set(system.root + "msgbase/");
    d.options = kAreaActive | kAreaSecurity;
    d.originLine.set("Default origin");
    d.daysOld = 90;
    ASSERT_TRUE(file.insertRecord(0));
    ASSERT_TRUE(file.closeRecordFile());
}

void fillPackRules(const TestSystem& system) {
    // Zeroed as a whole, so the unused rules and the rest of each text are known bytes. The first
    // text has 19 characters: its terminator is byte 19, and the byte set at 40 lies well behind
    // it.
    PackRulesFile rules{};
    const char* texts[] = {"2:280/* VIA 2:280/0", "2:2#/* VIA HOST /C", "* EXCEPT 2:280/* /h"};
    for (int i = 0; i < 3; ++i) std::strcpy(rules.rules[i].text, texts[i]);
    rules.rules[0].text[40] = 'z';  // behind a terminator
    rules.rules[9].text[0] = 'q';   // behind the end of the list
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete when the function returns.
    std::ofstream(system.root + "tolvo.pck", std::ios::binary)
        .write(reinterpret_cast<const char*>(&rules), sizeof rules);
}

}  // namespace

// Keyed by file name, so the maps of two directories can be compared directly and a difference is
// traced to its file.
std::map<std::string, std::string> configFiles(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const char* name : kConfigFileNames) files[name] = readFile(root + "/" + name);
    return files;
}

// Fields the caller set earlier and fillConfig doesn't touch are saved as well. A change to
// system.config after this call needs another writeConfig to reach tolvo.cfg.
void writeEverySetting(TestSystem& system) {
    fillConfig(system);
    system.writeConfig();
    fillAreas(system);
    fillNodes(system);
    fillAreaDefaults(system);
    fillPackRules(system);
}
