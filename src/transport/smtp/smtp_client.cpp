#include "transport/smtp/smtp_client.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/run/version_text.h"
#include "common/text/string_printf.h"
#include "common/text/tokens.h"
#include "platform/file_handle.h"
#include "platform/paths.h"
#include "transport/smtp/smtp_mime.h"

namespace {

constexpr size_t kSendBufferSize = 8192;
constexpr uint16_t kDefaultSmtpPort = 25;
// A reply to HELO or a mail command has a line or a few; a server that keeps sending "250-" lines is not answering.
constexpr int kMaxReplyLines = 100;

std::string dateHeader() {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    // UTC, because the header line is labelled GMT. The year counts from 1900, so 124 is printed
    // as 2024.
    gmtime_r(&now, &t);
    return stringPrintf("Date: %s, %02u %s %u %02u:%02u:%02u GMT\r\n", kDays[t.tm_wday], unsigned(t.tm_mday),
                        kMonths[t.tm_mon], unsigned(t.tm_year + 1900), unsigned(t.tm_hour), unsigned(t.tm_min),
                        unsigned(t.tm_sec));
}

std::string addressHeader(std::string_view field, std::string_view name, std::string_view address) {
    if (name.empty()) return std::string(field) + ": " + std::string(address) + "\r\n";
    return std::string(field) + ": \"" + quotedName(name) + "\" <" + std::string(address) + ">\r\n";
}

std::vector<std::string> fileNames(std::string_view list) {
    std::vector<std::string> names;
    TokenReader reader;
    for (auto word = startTokens(reader, list); word; word = nextToken(reader)) names.emplace_back(*word);
    return names;
}

}  // namespace

int smtpTimeoutSeconds() {
    const char* value = std::getenv("TOLVO_SMTP_TIMEOUT");
    // atoi gives 0 for text that does not start with a number, so an unset, non-numeric, zero or
    // negative value all lead to 60 seconds.
    const int seconds = value ? std::atoi(value) : 0;
    return seconds > 0 ? seconds : 60;
}

bool SmtpSession::fail(std::string_view text) {
    logMessage(text, LOG_ALWAYS);
    return false;
}

bool SmtpSession::expect(int code, std::string_view text) {
    // A reply may take several lines ("250-..."); its last one has a blank after the code. The whole reply has to
    // come within the time-out, however slowly its bytes trickle in.
    const TcpDeadline deadline = tcpDeadlineIn(timeoutSeconds_);
    std::optional<std::string> line;
    int lines = 0;
    do line = socket_.readLine(deadline);
    while (line && line->size() >= 4 && (*line)[3] == '-' && ++lines < kMaxReplyLines);
    if (!line) return fail("Socket receive error");
    if (lines == kMaxReplyLines) return fail("SMTP reply has too many lines");
    const int received = line->size() >= 3 ? std::atoi(line->substr(0, 3).c_str()) : 0;
    if (received == code) return true;
    logPrintf(LOG_ALWAYS, "Expected %d, received %d: %.*s", code, received, static_cast<int>(text.size()), text.data());
    return false;
}

bool SmtpSession::put(std::string_view text) {
    // Sends what is waiting when the new text would overfill the buffer. A text longer than the
    // whole buffer size is not split; it is appended to the emptied buffer and goes out with the
    // next flush.
    if (buffer_.size() + text.size() > kSendBufferSize && !flush()) return false;
    buffer_.append(text);
    return true;
}

bool SmtpSession::flush() {
    const bool sent = socket_.sendAll(buffer_, tcpDeadlineIn(timeoutSeconds_));
    buffer_.clear();
    return sent || fail("Error sending data");
}

bool SmtpSession::open(std::string_view server) {
    std::string host(server);
    uint16_t port = kDefaultSmtpPort;
    // "host:port" (or "[v6]:port") names a port of its own; otherwise the service table's.
    const size_t colon = host.rfind(':');
    const bool bracketed = host.starts_with('[');
    if (colon != std::string::npos && (bracketed || host.find(':') == colon) && colon + 1 < host.size()) {
        port = static_cast<uint16_t>(std::atoi(host.c_str() + colon + 1));
        host.resize(colon);
        if (bracketed && host.ends_with(']')) host = host.substr(1, host.size() - 2);
    } else if (const auto p = servicePort("smtp")) {
        port = *p;
    } else {
        logPrintf(LOG_ALWAYS, "Service SMTP(TCP) not found, using port %u", unsigned(kDefaultSmtpPort));
    }
    timeoutSeconds_ = smtpTimeoutSeconds();
    const TcpClient::ConnectStatus status = socket_.connect(host, port, timeoutSeconds_);
    if (status == TcpClient::ConnectStatus::hostNotFound) {
        logPrintf(LOG_ALWAYS, "Hostname not found: %s", host.c_str());
        return false;
    }
    logPrintf(LOG_ALWAYS, "Connecting to %s (%s) on port %u (SMTP)", host.c_str(), socket_.peerAddress().c_str(),
              unsigned(port));
    if (status != TcpClient::ConnectStatus::ok || !expect(220, "SMTP server not available"))
        return fail("Can't connect to host");
    char name[256] = "";
    if (::gethostname(name, sizeof name - 1) != 0 || !isHeaderSafe(name)) return fail("Can't get local host name");
    if (!put(stringPrintf("HELO %s\r\n", name)) || !flush()) return fail("Send HELO error");
    if (!expect(250, "SMTP server error")) return fail("No HELO success reply");
    return true;
}

bool SmtpSession::sendMail(std::string_view sender, std::string_view recipient, const MessageRecord& message,
                           std::string_view fileList, std::string_view messageId) {
    const std::string from(sender), to(recipient);
    if (message.destination.zone != 0)
        logPrintf(LOG_ALWAYS, "Sending mail for node %s to %s", formatAddress(message.destination).c_str(), to.c_str());
    else
        logPrintf(LOG_ALWAYS, "Sending mail to %s", to.c_str());
    if (!put("MAIL FROM: <" + from + ">\r\n") || !flush()) return fail("Send MAIL FROM: error");
    if (!expect(250, "SMTP server error")) return fail("No MAIL FROM: success reply");
    if (!put("RCPT TO: <" + to + ">\r\n") || !flush()) return fail("Send RCPT TO: error");
    if (!expect(250, "SMTP server error")) return fail("No RCPT TO: success reply");
    if (!put("DATA\r\n") || !flush()) return fail("Send DATA error");
    if (!expect(354, "SMTP server not ready for data")) return fail("No DATA success reply");

    const std::string boundary(kMimeBoundary);
    bool ok = put("X-Mailer: " + programId() + "\r\n") && put(dateHeader()) &&
              put("Message-ID: " + std::string(messageId) + "\r\n") &&
              put(addressHeader("From", message.fromName.view(), from)) &&
              put(addressHeader("To", message.toName.view(), to)) &&
              put("Subject: " + std::string(message.subject.view()) + "\r\n") && put("MIME-Version: 1.0\r\n") &&
              put("Content-Type: multipart/mixed; boundary=" + boundary + "\r\n\r\n") &&
              put("This is a multi-part message in MIME format.\r\n\r\n");
    if (ok && !message.text.empty()) {
        ok = put("--" + boundary + "\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 7Bit\r\n\r\n");
        for (const std::string& line : smtpBodyLines(message.text)) ok = ok && put(line + "\r\n");
    }
    for (const std::string& path : fileNames(fileList)) {
        File file = File::opened(path, kOpenRead);
        if (!ok || !file) continue;
        const std::string name(fileNamePart(path));
        ok = put("--" + boundary + "\r\nContent-Type: application/octet-stream; name=" + name +
                 "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=" + name +
                 "\r\n\r\n");
        char piece[kBase64PieceBytes];
        for (;;) {
            const ssize_t n = file.read(piece, sizeof piece);
            const size_t got = n > 0 ? static_cast<size_t>(n) : 0;
            ok = ok && put(base64Encode(std::string_view(piece, got)) + "\r\n");
            if (got < sizeof piece) break;
        }
        ok = ok && put("\r\n");
    }
    ok = ok && put("--" + boundary + "--\r\n\r\n.\r\n") && flush();
    if (!ok) return false;
    return expect(250, "SMTP server error") || fail("No EODATA success reply");
}

int SmtpSession::sendSmtpMail(std::string_view server, std::string_view sender, std::string_view recipient,
                              const MessageRecord& message, std::string_view fileList, std::string_view messageId) {
    // Nothing from the configuration or a message may end a command or a header early.
    if (!isMailAddress(sender) || !isMailAddress(recipient) || !isHeaderSafe(message.fromName.view()) ||
        !isHeaderSafe(message.toName.view()) || !isHeaderSafe(message.subject.view()) || !isHeaderSafe(fileList) ||
        !isHeaderSafe(messageId)) {
        logMessage("SMTP mail refused: an address or a header holds a control character", LOG_ALWAYS);
        return 1;
    }
    if (!socket_.isOpen() && !open(server)) {
        socket_.close();
        buffer_.clear();
        std::fputs("\n", stdout);
        return 1;
    }
    const bool sent = sendMail(sender, recipient, message, fileList, messageId);
    buffer_.clear();
    // After a failure the dialogue is out of step (the server may still wait for data): the next mail starts anew.
    if (!sent) socket_.close();
    return sent ? 0 : 1;
}

void SmtpSession::closeSmtp() {
    // Nothing to end when no mail was sent or the last one failed, since the socket is closed by
    // then.
    if (!socket_.isOpen()) return;
    if (!put("QUIT\r\n") || !flush())
        fail("Send QUIT error");
    else if (!expect(221, "SMTP server didn't terminate session"))
        fail("No QUIT success reply");
    // Closed whether or not QUIT was sent and answered; a failure there is only logged.
    socket_.close();
    logMessage("SMTP connection closed", LOG_ALWAYS);
    std::fputs("\n", stdout);
}
