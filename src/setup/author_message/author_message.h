#pragma once
// "Say Hi to the author": a one-line message with the version, the time, the SysOp name, the mailer and the
// addresses, sent to the message server the sysop set ("Author server"; no server is built in), and the server's
// one-line answer.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/config_record.h"

inline constexpr uint16_t kAuthorPort = 63335;
inline constexpr size_t kAuthorMessageMax = 63;
inline constexpr size_t kAuthorReplyMax = 8191;

// The request text, one line feed after each line.
std::string authorRequest(const ConfigRecord& config, std::string_view message, int64_t now);

struct AuthorTimeouts {
    int connectSeconds = 15;
    int answerSeconds = 30;  // for the sending and the answer together
};

// Sends the request to server ("host" or "host:port") and gives the answer as it is shown: cut at its first line
// end, or one of " * Service not available * " (no server, or its name not found), " * Connect to server failed * ",
// " * No answer from server * " and " Message send " (the server closed without answering).
std::string sendAuthorMessage(std::string_view server, std::string_view request, const AuthorTimeouts& timeouts);
