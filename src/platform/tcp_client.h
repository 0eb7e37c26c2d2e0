#pragma once
// A small TCP client: name lookup (IPv4 and IPv6), connect, send and line-wise receive, each bounded by a time-out
// so that a silent peer cannot stall the run.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The port the service table gives for name over tcp, none when the table has no such entry.
std::optional<uint16_t> servicePort(const char* name);

class TcpClient {
public:
    TcpClient() = default;
    ~TcpClient() { close(); }
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    enum class ConnectStatus { ok, hostNotFound, cannotConnect };
    // Tries every address of host in turn. The numeric form of the address connected to is kept for messages.
    ConnectStatus connect(const std::string& host, uint16_t port, int timeoutSeconds);
    bool isOpen() const { return fd_ >= 0; }
    const std::string& peerAddress() const { return peerAddress_; }

    // The whole text, or false (a closed peer does not raise SIGPIPE).
    [[nodiscard]] bool sendAll(std::string_view data);
    // One line up to its CR LF (which is removed); none on a time-out, an error or when the peer closed.
    std::optional<std::string> readLine();
    // Both directions shut down, then closed.
    void close();

private:
    int fd_ = -1;
    int timeoutSeconds_ = 60;
    std::string pending_;  // received behind the last line
    std::string peerAddress_;
};
