#pragma once
// What the mailer would send: every bundle or loose packet that a flow file of the outbound directory lists,
// unpacked, with the files that no flow file lists and the lines listed twice.
#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "platform/process.h"
#include "toss_system.h"

// The number behind prefix in a text (a message's mark of the test), -1 when there is none.
inline long numberAfter(const std::string& text, std::string_view prefix) {
    const size_t at = text.find(prefix);
    return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + prefix.size(), nullptr, 10);
}

struct FlowListedMail {
    std::vector<StoredMessage> messages;  // of every listed file, each listed file once
    std::vector<std::string> listedTwice;
    std::vector<std::string> unlisted;  // files of the directory that are neither flow files nor listed
};

inline FlowListedMail flowListedMail(const TossSystem& s, const std::string& sub = "outbound/") {
    FlowListedMail out;
    std::set<std::string> listed;
    for (const std::string& name : s.filesIn(sub)) {
        if (!matchFileMask("*.?lo", name)) continue;
        const std::string lines = readFile(s.path(sub + name));
        for (size_t at = 0; at < lines.size();) {
            size_t end = lines.find('\n', at);
            if (end == std::string::npos) end = lines.size();
            std::string line = lines.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && (line[0] == '^' || line[0] == '#' || line[0] == '-')) line.erase(0, 1);
            if (line.empty()) continue;
            if (!listed.insert(line).second) {
                out.listedTwice.push_back(line);
                continue;
            }
            std::vector<StoredMessage> messages;
            if (matchFileMask("*.pkt", line)) {
                messages = packetMessages(std::string(directoryPart(line)), std::string(fileNamePart(line)));
            } else {
                const std::string dir = s.path("unpacked-" + std::to_string(listed.size()) + "/");
                ::mkdir(dir.c_str(), 0755);
                EXPECT_TRUE(runProgram({"unzip", "-o", "-qq", line, "-d", dir}).succeeded()) << line;
                messages = packetMessages(dir);
            }
            out.messages.insert(out.messages.end(), messages.begin(), messages.end());
        }
    }
    for (const std::string& name : s.filesIn(sub))
        if (!matchFileMask("*.?lo", name) && !listed.count(s.path(sub + name))) out.unlisted.push_back(name);
    return out;
}
