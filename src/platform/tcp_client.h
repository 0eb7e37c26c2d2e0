#pragma once
// A small TCP client: name lookup (IPv4 and IPv6), connect, send and line-wise receive. Every wait is bounded by a
// deadline on the monotonic clock, so that a silent or trickling peer cannot stall the run, and ends early when a
// stop signal came.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The port the service table gives for name over tcp, none when the table has no such entry.
[[nodiscard]] std::optional<uint16_t> servicePort(const char* name);

// A moment of monotonicMs by which a call has to be done.
using TcpDeadline = int64_t;
TcpDeadline tcpDeadlineIn(int seconds);

class TcpClient {
public:
    TcpClient() = default;
    ~TcpClient() { close(); }
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    enum class ConnectStatus { ok, hostNotFound, cannotConnect };
    // Tries every address of host in turn, each within timeoutSeconds. The numeric form of the address connected to
    // is kept for messages.
    ConnectStatus connect(const std::string& host, uint16_t port, int timeoutSeconds);
    [[nodiscard]] bool isOpen() const { return fd_ >= 0; }
    const std::string& peerAddress() const { return peerAddress_; }

    // The whole text by the deadline, or false (a closed peer does not raise SIGPIPE).
    [[nodiscard]] bool sendAll(std::string_view data, TcpDeadline deadline);
    // One line up to its CR LF (which is removed) by the deadline; none on a time-out, a stop signal, an error, a
    // line longer than kMaxLineBytes or when the peer closed.
    [[nodiscard]] std::optional<std::string> readLine(TcpDeadline deadline);
    static constexpr size_t kMaxLineBytes = 4096;
    // Ends the sending direction: the peer reads the end of the data.
    [[nodiscard]] bool shutdownSending();
    // What one receive gives by the deadline, at most maxBytes; empty when the peer closed without sending; none on
    // a time-out, a stop signal or an error.
    [[nodiscard]] std::optional<std::string> receiveOnce(size_t maxBytes, TcpDeadline deadline);
    // Both directions shut down, then closed.
    void close();

private:
    int fd_ = -1;
    std::string pending_;  // received behind the last line
    std::string peerAddress_;
};
