#include "support/binkd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

extern char** environ;

int freeLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port is left at 0, so bind picks a free one and getsockname tells which.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(s);
        return -1;
    }
    ::close(s);
    return ntohs(a.sin_port);
}

bool portAccepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

bool waitUntilPortAccepts(int port) {
    for (int i = 0; i < 200; ++i) {
        if (portAccepts(port)) return true;
        ::usleep(50 * 1000);
    }
    return false;
}

bool BackgroundProgram::start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which outlive the call; posix_spawnp doesn't
    // change them.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
}

BackgroundProgram::~BackgroundProgram() {
    // A pid of 0 means that nothing was started; kill would take it as the whole process group,
    // the test included.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Waiting reaps the process, and it has ended when the destructor returns.
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

std::string binkdConfig(const std::string& root, const std::string& address, const std::string& outbound,
                        const std::string& peer, const std::string& extra) {
    // root comes without a final slash here.
    return "domain fidonet " + outbound +
           " 2\n"
           "address " +
           address +
           "@fidonet\n"
           "sysname \"Test\"\nsysop \"Test\"\nlocation \"Test\"\nnodeinfo TCP,BINKP\n"
           "log " +
           root +
           "/binkd.log\nloglevel 4\nconlog 4\n"
           "inbound " +
           root + "/in\ninbound-nonsecure " + root + "/in\ntemp-inbound " + root +
           "/tmp\n"
           "timeout 10\ntry 1\nhold 1\n" +
           extra + "node " + peer + "\n";
}
