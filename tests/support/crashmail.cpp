/*
 * Lets tests exchange mail with crashmail in both directions. crashmailToss writes the settings
 * from crashmailPrefs and has crashmail process what lies in its inbound; crashwriteInto has
 * crashwrite produce a packet and moves it into an inbound directory. Both report through a string
 * that is empty on success, so a test can compare it with "" and see the reason when it fails.
 * Directory names are joined without adding a slash, so root and inboundDir must end in one.
 */
#include "support/crashmail.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/process.h"
#include "support/test_system.h"

std::string crashmailPrefs(const std::string& root, const std::string& aka, const std::string& extra) {
    // Directories that exist already are left as they are, so calling this again for the same root
    // keeps the mail in them.
    for (const char* sub : {"in", "cmout", "tmp", "pktc", "msg"}) std::filesystem::create_directories(root + sub);
    return "SYSOP \"Test Sysop\"\n"
           "LOGFILE \"" +
           root +
           "crashmail.log\"\n"
           "LOGLEVEL 5\n"
           "DUPEFILE \"" +
           root +
           "dupes\" 10000\n"
           "DUPEMODE BAD\n"
           "DEFAULTZONE 2\n"
           "INBOUND \"" +
           root +
           "in\"\n"
           "OUTBOUND \"" +
           root +
           "cmout\"\n"
           "TEMPDIR \"" +
           root +
           "tmp\"\n"
           "CREATEPKTDIR \"" +
           root +
           "pktc\"\n"
           "PACKETDIR \"" +
           root +
           "cmout\"\n"
           "STATSFILE \"" +
           root +
           "stats\"\n"
           "IMPORTSEENBY\n"
           "CHECKPKTDEST\n"
           "PACKER \"ZIP\" \"/usr/bin/zip -j -q %a %f\" \"/usr/bin/unzip -o -j -qq %a\" \"PK\"\n"
           "AKA " +
           aka +
           "\n"
           "DOMAIN \"fidonet\"\n"
           "NODE 2:5020/999.0 \"\" \"PKTPW\"\n"
           "NETMAIL \"NETMAIL\" " +
           aka + " JAM \"" + root +
           "msg/NETMAIL\"\n"
           "AREA \"BAD\" " +
           aka + " JAM \"" + root +
           "msg/BAD\"\n"
           "AREA \"TEST.ECHO\" " +
           aka + " JAM \"" + root +
           "msg/TEST.ECHO\"\n"
           "EXPORT 2:5020/999.0\n" +
           extra;
}

std::string crashmailToss(const std::string& root, const std::string& aka, const std::string& extra) {
    // The settings are written anew on each call, so aka and extra count for this run only. The
    // temporary stream is closed at the end of the statement, before crashmail reads the file.
    std::ofstream(root + "crashmail.prefs") << crashmailPrefs(root, aka, extra);
    const std::string command =
        std::string(kCrashmail) + " SETTINGS " + root + "crashmail.prefs TOSS >" + root + "crashmail.out 2>&1";
    // The file holds both normal and error output of this run, since the redirection replaces what
    // an earlier run left.
    if (std::system(command.c_str()) != 0) return "crashmail failed: " + readFile(root + "crashmail.out");
    return "";
}

std::string crashwriteInto(const std::string& work, const std::string& inboundDir, unsigned serial,
                           const CrashwriteMessage& message) {
    std::filesystem::create_directories(work);
    // The text lies beside the work directory, not in it: everything found in work is moved out as
    // a packet below.
    std::ofstream(work + ".txt") << message.body << "\n";
    const ProcessStatus status = runProgram({"crashwrite",
                                             "DIR",
                                             work,
                                             "FROMNAME",
                                             "Far Writer",
                                             "FROMADDR",
                                             message.fromAddress,
                                             "TONAME",
                                             "All",
                                             "TOADDR",
                                             "2:5020/999",
                                             "SUBJECT",
                                             "About " + message.area,
                                             "AREA",
                                             message.area,
                                             "ORIGIN",
                                             "Far away",
                                             "PASSWORD",
                                             message.password,
                                             "TEXT",
                                             work + ".txt"});
    if (!status.succeeded()) return "crashwrite (Debian package crashmail) is required";
    for (const std::string& packet : listDirectory(work)) {
        char name[16];
        // Serial 0x1a gives "0000001a.pkt", 12 characters and the terminator.
        std::snprintf(name, sizeof name, "%08x.pkt", serial);
        // An existing packet is never replaced, so each message for the same inbound needs its own
        // serial. The name depends on the serial alone, so work must hold just the one new packet:
        // a second file would get the same name and fail here.
        if (!renameNoReplace(work + "/" + packet, inboundDir + name)) return "can't move " + packet;
    }
    return {};
}
