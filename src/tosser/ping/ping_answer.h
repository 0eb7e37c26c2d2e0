#pragma once
// Answers to netmail addressed to "PING": a PING response from the system it is addressed to, a TRACE response
// from a system it passes through. Both quote the request's header and whole text back to its sender.
#include <string_view>

struct MessageRecord;
struct NetmailDirectory;

// After leading white space the name is "PING" in any case, and nothing more.
[[nodiscard]] bool isPingName(std::string_view toName);

// The response kind follows from the own address index: 0 or more answers a request addressed to that address
// (PING), a negative one a request in transit (TRACE). 0 when the response was written, 1 when writing failed.
[[nodiscard]] int answerPing(NetmailDirectory& netmail, const MessageRecord& request, int akaIndex);
