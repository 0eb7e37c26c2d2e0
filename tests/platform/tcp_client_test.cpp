#include "platform/tcp_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "platform/clock.h"
#include "platform/signals.h"

namespace {

// A peer on 127.0.0.1 that takes one connection, sends what it is given, then holds the connection open until the
// client is done (at most 30 s).
class OnePeer {
public:
    explicit OnePeer(std::string send) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
        thread_ = std::thread([this, send = std::move(send)] {
            const int c = ::accept(listener_, nullptr, nullptr);
            if (c < 0) return;
            if (!send.empty()) (void)!::send(c, send.data(), send.size(), MSG_NOSIGNAL);
            char byte;
            timeval limit{30, 0};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            while (::recv(c, &byte, 1, 0) > 0) {}
            ::close(c);
        });
    }
    ~OnePeer() {
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    uint16_t port = 0;

private:
    int listener_ = -1;
    std::thread thread_;
};

// Whatever the peer does, a line wait ends by its deadline, at a line too long or at a stop request.
TEST(TcpClient, LineWaitsEndAtTheBoundsAndAtAStop) {
    installStopSignalHandlers();
    clearStopRequest();
    struct Case {
        const char* what;
        std::string send;
        int deadlineMs;
        bool stop;
        std::optional<std::string> line;
    };
    const Case cases[] = {
        {"a line", "250 ok\r\n", 30000, false, "250 ok"},
        {"a line longer than the bound", std::string(TcpClient::kMaxLineBytes + 10, 'x') + "\r\n", 30000, false, {}},
        {"endless bytes without a line end", std::string(TcpClient::kMaxLineBytes * 4, 'x'), 30000, false, {}},
        {"a silent peer", "", 300, false, {}},
        {"a stop request", "", 30000, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnePeer peer(c.send);
        ASSERT_NE(peer.port, 0);
        TcpClient client;
        ASSERT_EQ(client.connect("127.0.0.1", peer.port, 10), TcpClient::ConnectStatus::ok);
        if (c.stop) std::raise(SIGTERM);
        const int64_t start = monotonicMs();
        EXPECT_EQ(client.readLine(monotonicMs() + c.deadlineMs), c.line);
        EXPECT_LT(monotonicMs() - start, 20000);
        client.close();
        clearStopRequest();
    }
}

}  // namespace
