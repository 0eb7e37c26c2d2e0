/*
 * Connects over TCP and exchanges text through a non-blocking socket, so the waiting for the peer
 * is done in poll. connect() comes first and sets the time-out that sendAll() and readLine() then
 * use for each of their waits. Received bytes collect in pending_, from which readLine() cuts one
 * line at a time.
 */
#include "platform/tcp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <memory>

namespace {

constexpr size_t kMaxLine = 64 * 1024;

// True also when poll reports an error or hang-up; the call that follows then returns the failure.
// A signal starts the full time-out again.
bool waitFor(int fd, short events, int timeoutSeconds) {
    pollfd p{fd, events, 0};
    int r;
    do r = ::poll(&p, 1, timeoutSeconds * 1000);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

// A non-blocking connect bounded by the time-out; the socket stays non-blocking (every wait is a poll).
bool connectWithin(int fd, const addrinfo& a, int timeoutSeconds) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (::connect(fd, a.ai_addr, a.ai_addrlen) == 0) return true;
    if (errno != EINPROGRESS || !waitFor(fd, POLLOUT, timeoutSeconds)) return false;
    int error = 0;
    socklen_t len = sizeof error;
    // Writable only means the attempt is over; SO_ERROR tells whether it worked.
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}

}  // namespace

std::optional<uint16_t> servicePort(const char* name) {
    servent* entry = ::getservbyname(name, "tcp");
    if (!entry) return std::nullopt;
    // s_port is in network byte order.
    return static_cast<uint16_t>(ntohs(static_cast<uint16_t>(entry->s_port)));
}

TcpClient::ConnectStatus TcpClient::connect(const std::string& host, uint16_t port, int timeoutSeconds) {
    close();
    timeoutSeconds_ = timeoutSeconds;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) return ConnectStatus::hostNotFound;
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);
    for (const addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        char text[NI_MAXHOST] = "";
        ::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST);
        // Overwritten for each address tried, so after a failure it names the last one.
        peerAddress_ = text;
        if (connectWithin(fd, *a, timeoutSeconds)) {
            fd_ = fd;
            return ConnectStatus::ok;
        }
        ::close(fd);
    }
    return ConnectStatus::cannotConnect;
}

bool TcpClient::sendAll(std::string_view data) {
    while (!data.empty()) {
        if (fd_ < 0 || !waitFor(fd_, POLLOUT, timeoutSeconds_)) return false;
        const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        // send may take only part: 4000 of 10000 bytes leave 6000 for the next round.
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::optional<std::string> TcpClient::readLine() {
    for (;;) {
        // One recv can bring several lines: after "a\r\nb\r\n" the next call returns "b" without
        // touching the socket.
        const size_t end = pending_.find("\r\n");
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 2);
            return line;
        }
        // More than 65536 bytes without a CR LF end the attempt, so a line cannot grow without
        // limit.
        if (fd_ < 0 || pending_.size() > kMaxLine || !waitFor(fd_, POLLIN, timeoutSeconds_)) return std::nullopt;
        char buffer[1024];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // 0 means the peer closed; a last line without CR LF is not returned.
        if (n <= 0) return std::nullopt;
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

void TcpClient::close() {
    if (fd_ < 0) return;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    fd_ = -1;
    pending_.clear();
}
