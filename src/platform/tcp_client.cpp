/*
 * Connects to a host over TCP and exchanges data with it through a non-blocking socket. Each
 * transfer first waits in waitFor until the socket is ready, the deadline passes or a stop is
 * requested, then makes one system call and goes round again if that would block. readLine gathers
 * bytes in pending_ and hands out whole lines; receiveOnce reads straight from the socket.
 */
#include "platform/tcp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <ctime>
#include <memory>

#include "platform/clock.h"
#include "platform/signals.h"

namespace {

// The stop signals are held back between the look at the stop flag and the wait and let through only inside ppoll,
// so a stop that comes just before the wait still breaks it (EINTR, whatever SA_RESTART says).
bool waitFor(int fd, short events, TcpDeadline deadline) {
    const StopSignalsHeld held;
    for (;;) {
        if (stopRequested()) return false;
        // Worked out anew on each pass, so repeated interruptions cannot stretch the deadline.
        const int64_t left = deadline - monotonicMs();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        // 1500 ms left become 1 s and 500000000 ns.
        const timespec wait{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000};
        const int r = ::ppoll(&p, 1, &wait, &held.outside());
        // An error or hang-up on the socket also counts as ready; the call that follows the wait
        // reports it.
        if (r > 0) return true;
        if (r == 0 || errno != EINTR) return false;
    }
}

// A non-blocking connect bounded by the deadline; the socket stays non-blocking (every wait is a poll).
bool connectWithin(int fd, const addrinfo& a, TcpDeadline deadline) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (::connect(fd, a.ai_addr, a.ai_addrlen) == 0) return true;
    if (errno != EINPROGRESS || !waitFor(fd, POLLOUT, deadline)) return false;
    // Writable means that the connect has finished, not that it succeeded; SO_ERROR holds its
    // outcome.
    int error = 0;
    socklen_t len = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}

}  // namespace

TcpDeadline tcpDeadlineIn(int seconds) { return monotonicMs() + int64_t{seconds} * 1000; }

std::optional<uint16_t> servicePort(const char* name) {
    servent* entry = ::getservbyname(name, "tcp");
    if (!entry) return std::nullopt;
    return static_cast<uint16_t>(ntohs(static_cast<uint16_t>(entry->s_port)));
}

TcpClient::ConnectStatus TcpClient::connect(const std::string& host, uint16_t port, int timeoutSeconds) {
    // Drops an earlier connection with its unread bytes, so lines of two peers never mix.
    close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) return ConnectStatus::hostNotFound;
    // Frees the address list on every return below.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);
    for (const addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        char text[NI_MAXHOST] = "";
        ::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST);
        // Set before the attempt, so after a failure it names the last address tried.
        peerAddress_ = text;
        // Each address gets a fresh deadline: three silent ones at 10 seconds each take about 30
        // seconds.
        if (connectWithin(fd, *a, tcpDeadlineIn(timeoutSeconds))) {
            fd_ = fd;
            return ConnectStatus::ok;
        }
        ::close(fd);
    }
    return ConnectStatus::cannotConnect;
}

bool TcpClient::sendAll(std::string_view data, TcpDeadline deadline) {
    while (!data.empty()) {
        if (fd_ < 0 || !waitFor(fd_, POLLOUT, deadline)) return false;
        const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        // send may take only a part, say 1000 of 4000 bytes; the other 3000 follow on the next
        // passes under the same deadline.
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::optional<std::string> TcpClient::readLine(TcpDeadline deadline) {
    for (;;) {
        // Looked at before receiving, since one recv can bring several lines: after "A\r\nB\r\n"
        // this call returns "A" and the next one "B" without touching the socket.
        const size_t end = pending_.find("\r\n");
        if (end != std::string::npos) {
            if (end > kMaxLineBytes) return std::nullopt;
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 2);
            return line;
        }
        // A peer that sends no CR LF is given up once more than 4096 bytes wait here, so pending_
        // never grows beyond 4096 + 1024 bytes.
        if (fd_ < 0 || pending_.size() > kMaxLineBytes || !waitFor(fd_, POLLIN, deadline)) return std::nullopt;
        char buffer[1024];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return std::nullopt;
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

bool TcpClient::shutdownSending() { return fd_ >= 0 && ::shutdown(fd_, SHUT_WR) == 0; }

std::optional<std::string> TcpClient::receiveOnce(size_t maxBytes, TcpDeadline deadline) {
    std::string data(maxBytes, '\0');
    for (;;) {
        if (fd_ < 0 || !waitFor(fd_, POLLIN, deadline)) return std::nullopt;
        const ssize_t n = ::recv(fd_, data.data(), data.size(), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return std::nullopt;
        data.resize(static_cast<size_t>(n));
        return data;
    }
}

void TcpClient::close() {
    if (fd_ < 0) return;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // Marks the client closed, so that the destructor or another close does not touch a descriptor
    // number that may have been reused.
    fd_ = -1;
    pending_.clear();
}
