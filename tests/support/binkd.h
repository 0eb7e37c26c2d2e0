#pragma once
// binkd, a mailer over BSO, as a peer in tests: two of them on 127.0.0.1 carry what our flow files announce.
#include <sys/types.h>

#include <string>
#include <vector>

// A TCP port on 127.0.0.1 that was free a moment ago; -1 when none could be had.
int freeLoopbackPort();
// True when something accepts connections on the port of 127.0.0.1.
bool portAccepts(int port);
// Waits up to ten seconds until portAccepts; false when it never did.
bool waitUntilPortAccepts(int port);

// A program running in the background for a test (a binkd server), ended with SIGTERM when it goes; its life should
// be bounded by timeout(1) as well.
class BackgroundProgram {
public:
    BackgroundProgram() = default;
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;
    ~BackgroundProgram();
    bool start(const std::vector<std::string>& args);

private:
    pid_t pid_ = 0;
};

// A binkd configuration for a node in root (its in/ and tmp/ below root) with one peer line ("node ...").
std::string binkdConfig(const std::string& root, const std::string& address, const std::string& outbound,
                        const std::string& peer, const std::string& extra);
