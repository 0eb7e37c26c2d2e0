#pragma once
// crashmail as the peer that tosses what we send: it is 2:5020/1 (or the AKA given) and takes packets from 2:5020/999
// with the packet password "PKTPW" into JAM areas NETMAIL, BAD and TEST.ECHO under <root>msg/. It unpacks zip bundles.
#include <string>

inline constexpr const char* kCrashmail = "/usr/bin/crashmail";

// Creates the directories it uses under root ('/' terminated) and returns its settings; extra lines (ROUTE ...)
// go at the end.
std::string crashmailPrefs(const std::string& root, const std::string& aka = "2:5020/1.0",
                           const std::string& extra = "");

// Tosses every packet and bundle in <root>in/ (names must be 8.3: 8 hex digits and ".pkt" or ".mo0"...). Returns
// crashmail's output when it failed, else "".
std::string crashmailToss(const std::string& root, const std::string& aka = "2:5020/1.0",
                          const std::string& extra = "");

struct CrashwriteMessage {
    std::string area;
    std::string body;
    std::string fromAddress = "2:5020/1";
    std::string password = "CMPW";
};
// One echomail message written by crashwrite (to 2:5020/999) and put into inboundDir as the packet
// "<serial as 8 hex digits>.pkt"; work is a directory of the test's own. "" when done, else what failed.
std::string crashwriteInto(const std::string& work, const std::string& inboundDir, unsigned serial,
                           const CrashwriteMessage& message);
