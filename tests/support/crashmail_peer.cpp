/*
 * Builds a directory tree and a settings file for crashmail, then runs it and crashwrite as
 * outside programs on that tree. A message goes from crashwrite's packets into in/, a toss turns
 * what waits there into bundles in out/, and those are moved on to the other side of the link.
 * Packets from that side are moved into in/ too. The steps share nothing but these files, so a
 * toss sees only what was moved in before it.
 */
#include "support/crashmail_peer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/text/wildcard.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/process.h"
#include "support/crashmail.h"
#include "support/test_system.h"
#include "transport/bundles/inbound_bundles.h"

namespace {

// The PACKER line and its name.
std::pair<std::string, std::string> packerOf(CrashmailPacker packer) {
    switch (packer) {
        case CrashmailPacker::arc:
            return {"ARC", "PACKER \"ARC\" \"/usr/bin/arc aw %a %f\" \"/usr/bin/arc x %a\" \"$1a\"\n"};
        case CrashmailPacker::arj:
            return {"ARJ", "PACKER \"ARJ\" \"/usr/bin/arj a -e -y %a %f\" \"/usr/bin/arj e -y %a\" \"$60$ea\"\n"};
        case CrashmailPacker::zip: break;
    }
    // No line for ZIP, because the constructor writes that PACKER line for every peer; the NODE
    // line still needs the name.
    return {"ZIP", ""};
}

}  // namespace

CrashmailPeer::CrashmailPeer(const std::string& root, const std::string& extraPrefs, CrashmailPacker packer)
    : root_(root + "cm/") {
    const auto [packerName, packerLine] = packerOf(packer);
    // The empty name stands for root_ itself. The directories must exist before the settings are
    // written: an ofstream makes none and would fail silently.
    for (const char* sub : {"", "in", "out", "tmp", "pktc", "msg", "write"})
        std::filesystem::create_directories(root_ + sub);
    std::ofstream(root_ + "prefs")
        << "SYSOP \"Peer Sysop\"\n"
           "LOGFILE \""
        << root_
        << "crashmail.log\"\nLOGLEVEL 5\n"
           "DUPEFILE \""
        << root_
        << "dupes\" 10000\nDUPEMODE IGNORE\nDEFAULTZONE 2\n"
           "INBOUND \""
        << root_ << "in\"\nOUTBOUND \"" << root_
        << "out\"\n"
           "TEMPDIR \""
        << root_ << "tmp\"\nCREATEPKTDIR \"" << root_
        << "pktc\"\n"
           "PACKETDIR \""
        << root_ << "out\"\nSTATSFILE \"" << root_
        << "stats\"\n"
           "IMPORTSEENBY\nWEEKDAYNAMING\n"
           "PACKER \"ZIP\" \"/usr/bin/zip -j -q %a %f\" \"/usr/bin/unzip -o -j -qq %a\" \"PK\"\n"
        << packerLine
        << "AKA 2:5020/1.0\nDOMAIN \"fidonet\"\n"
           "NODE 2:5020/999.0 \""
        << packerName
        << "\" \"SECRET\" PACKNETMAIL\n"
           "ROUTE \"2:5020/999.*\" \"2:5020/999.0\" 2:5020/1.0\n"
           "NETMAIL \"NETMAIL\" 2:5020/1.0 JAM \""
        << root_
        << "msg/NETMAIL\"\n"
           "AREA \"BAD\" 2:5020/1.0 JAM \""
        << root_
        << "msg/BAD\"\n"
           "AREA \"TEST.ECHO\" 2:5020/1.0 JAM \""
        << root_
        << "msg/TEST.ECHO\"\n"
           "EXPORT 2:5020/999.0\n"
        << extraPrefs;
}

std::string CrashmailPeer::write(const std::string& name, std::vector<std::string> args, const std::string& text) {
    const std::string dir = root_ + "write/" + name;
    // The text file lies beside this directory, not in it, so the loop below finds only what
    // crashwrite left. A directory kept from an earlier call with the same name is no error.
    std::filesystem::create_directory(dir);
    std::ofstream(dir + ".txt") << text;
    args.insert(args.begin(), {"crashwrite", "DIR", dir});
    args.insert(args.end(), {"TEXT", dir + ".txt"});
    if (!runProgram(args).succeeded()) return "crashwrite (Debian package crashmail) is required";
    // crashwrite numbers every run's packets from 0 again: each gets a name of its own here.
    for (const std::string& packet : listDirectory(dir)) {
        char unique[16];
        // The counter lives as long as the object and goes up before use: the first packet becomes
        // 00000001.pkt, the tenth 0000000a.pkt.
        std::snprintf(unique, sizeof unique, "%08x.pkt", ++written_);
        if (!renameNoReplace(dir + "/" + packet, root_ + "in/" + unique)) return "can't move " + packet;
    }
    return "";
}

std::string CrashmailPeer::toss(CrashmailSecurity security) const {
    // Each toss overwrites out.txt, which takes stdout and stderr together, so a failure is
    // returned with the words of that run alone.
    const std::string command = std::string(kCrashmail) + " SETTINGS " + root_ + "prefs TOSS" +
                                (security == CrashmailSecurity::ignore ? " NOSECURITY" : "") + " >" + root_ +
                                "out.txt 2>&1";
    if (std::system(command.c_str()) != 0) return "crashmail failed: " + readFile(root_ + "out.txt");
    return "";
}

int CrashmailPeer::takePacketsFrom(const std::string& dir) const {
    int packets = 0;
    for (const std::string& name : listDirectory(dir)) {
        if (!matchWildcard("*.pkt", name)) continue;
        // Stops at the first packet that will not move; those moved before it stay in in/ although
        // the result is -1.
        if (!renameNoReplace(dir + name, root_ + "in/" + name)) return -1;
        ++packets;
    }
    return packets;
}

int CrashmailPeer::moveBundlesTo(const std::string& dir) const {
    int bundles = 0;
    // A bundle that cannot be moved stays in out/ and is merely not counted; unlike
    // takePacketsFrom, this reports no failure.
    for (const std::string& name : listDirectory(root_ + "out"))
        if (isBundleName(name) && renameNoReplace(root_ + "out/" + name, dir + name)) ++bundles;
    return bundles;
}

std::string CrashmailPeer::log() const { return readFile(root_ + "crashmail.log"); }
