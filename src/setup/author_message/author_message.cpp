#include "setup/author_message/author_message.h"

#include <span>

#include "common/run/version_text.h"
#include "common/text/field_text.h"
#include "common/time/date_time.h"
#include "platform/tcp_client.h"
#include "setup/imports/relative_address.h"
#include "setup/settings/choice_lists.h"

namespace {

constexpr char kServiceNotAvailable[] = " * Service not available * ";

std::string mailerName(uint16_t mailer) {
    for (const Choice& c : kMailerChoices)
        if (c.value == mailer) return std::string(c.name);
    return {};
}

// A text of one line: line ends and other control bytes would start lines of their own.
std::string oneLine(std::string_view text, size_t max) {
    std::string line(text.substr(0, max));
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return line;
}

}  // namespace

std::string authorRequest(const ConfigRecord& config, std::string_view message, int64_t now) {
    std::string text = "HELO TOLVOHI\n";
    text += "VERS: " + versionLong() + "\n";
    text += "TIME: " + timeText(now) + "\n";
    text += "SYSO: " + oneLine(fieldText(config.sysopName), 35) + "\n";
    text += "MAIL: " + mailerName(config.mailer) + "\n";
    for (const AkaEntry& aka : std::span(config.akaList))
        if (aka.address.zone != 0) text += "ADDR: " + formatAddress(aka.address) + "\n";
    text += "MESG: " + oneLine(message, kAuthorMessageMax) + "\n";
    return text;
}

std::string sendAuthorMessage(std::string_view server, std::string_view request, const AuthorTimeouts& timeouts) {
    std::string host(server);
    uint16_t port = kAuthorPort;
    if (const size_t colon = host.rfind(':'); colon != std::string::npos && host.find(':') == colon) {
        const auto number = leadingNumber(std::string_view(host).substr(colon + 1));
        if (!number || number->length != host.size() - colon - 1 || number->value == 0) return kServiceNotAvailable;
        port = static_cast<uint16_t>(number->value);
        host.resize(colon);
    }
    if (host.empty()) return kServiceNotAvailable;
    TcpClient client;
    switch (client.connect(host, port, timeouts.connectSeconds)) {
        case TcpClient::ConnectStatus::ok: break;
        case TcpClient::ConnectStatus::hostNotFound: return kServiceNotAvailable;
        case TcpClient::ConnectStatus::cannotConnect: return " * Connect to server failed * ";
    }
    const TcpDeadline deadline = tcpDeadlineIn(timeouts.answerSeconds);
    std::optional<std::string> reply;
    if (client.sendAll(request, deadline) && client.shutdownSending())
        reply = client.receiveOnce(kAuthorReplyMax, deadline);
    client.close();
    if (!reply) return " * No answer from server * ";
    const std::string shown = oneLine(reply->substr(0, reply->find_first_of("\r\n")), 76);
    return shown.empty() ? " Message send " : shown;
}
