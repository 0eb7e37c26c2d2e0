/*
 * Builds the reply to a ping request as a new netmail and writes it as a temporary message. The
 * header comes first because the kludges are made from its addresses; the kludges go in at the
 * front of the text, and the greeting, the request's header and its quoted text are appended
 * behind them. One flag, taken from the sign of the address index, decides the wording, the
 * sending address and which keep option applies.
 */
#include "tosser/ping/ping_answer.h"

#include <algorithm>
#include <span>
#include <string>

#include "common/address/aka_lookup.h"
#include "common/message/kludge_lines.h"
#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/text/string_printf.h"
#include "common/text/text_compare.h"
#include "common/time/date_time.h"
#include "config/config_options.h"
#include "config/run_context.h"
#include "msgbase/msg/netmail_dir.h"

namespace {

constexpr std::string_view kRule = "==============================================================================\r";
constexpr size_t kReplyIdChars = 72;
constexpr size_t kCharsetLineChars = 78;
// Room for the response's own header text and kludges around the quoted request.
constexpr size_t kResponseReserveBytes = 4096;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The request's MSGID value, only from a line that ends in CR.
std::string replyId(std::string_view text) {
    const size_t at = findLine(text, "\x01MSGID: ");
    if (at == std::string_view::npos) return {};
    // Eight is the length of the search text, counting its control character. A value without a
    // closing CR gives an empty result, and the response then gets no REPLY line.
    const size_t start = at + 8;
    const size_t end = text.find('\r', start);
    if (end == std::string_view::npos) return {};
    return std::string(text.substr(start, std::min(end - start, kReplyIdChars)));
}

std::string charsetLine(std::string_view text) {
    const size_t at = findLine(text, "\x01CHRS:");
    if (at == std::string_view::npos) return {};
    const size_t end = std::min(findLineEnd(text, at), text.size());
    return std::string(text.substr(at, std::min(end - at, kCharsetLineChars))) + "\r";
}

// Both branches keep to 71 characters: the prefix takes 6 and leaves 65. A subject that already
// starts with "Pong:" in any case is not prefixed again.
std::string responseSubject(std::string_view subject) {
    if (compareNoCaseN(subject, "Pong:", 5) == 0) return std::string(subject.substr(0, 71));
    return "Pong: " + std::string(subject.substr(0, 65));
}

std::string quotedText(std::string_view text) {
    std::string quoted(text);
    for (char& c : quoted)
        if (c == '\x01') c = '@';
    // The closing CR puts the rule that follows on a line of its own, even after an empty request.
    if (quoted.empty() || quoted.back() != '\r') quoted += '\r';
    return quoted;
}

}  // namespace

bool isPingName(std::string_view toName) {
    size_t at = 0;
    while (at < toName.size() && isBlank(toName[at])) ++at;
    // Only leading blanks are skipped: "  ping" is accepted, "ping bot" is not.
    return compareNoCase(toName.substr(at), "PING") == 0;
}

int answerPing(NetmailDirectory& netmail, const MessageRecord& request, int akaIndex) {
    RunContext& run = netmail.run;
    const ConfigRecord& cfg = run.config;
    const bool trace = akaIndex < 0;
    const std::string_view kind = trace ? "TRACE" : "PING";
    // Rounded up by the extra 1: a text of 10000 bytes gives 14096 / 1024 = 13, so 14 KB are asked
    // for. Short requests get the minimum size.
    const size_t needKb = (request.text.size() + kResponseReserveBytes) / 1024 + 1;
    MessageRecord response(static_cast<unsigned>(std::max<size_t>(needKb, kMinMessageSizeKb)));

    response.fromName.set("Tolvo PING bot");
    response.toName.set(request.fromName.view());
    response.destination = request.origin;
    // A request in transit names another system as its destination, so the answer comes from the
    // own address matched to the requester. A direct one is answered from the address it was sent
    // to.
    response.origin = trace
                          ? akaAddress(cfg.akaList, matchAka(cfg.akaList, request.origin, 0), AkaFallBack::mainAddress)
                          : request.destination;
    response.subject.set(responseSubject(request.subject.view()));
    // The local attribute is one of the two that let Pack select a message for sending.
    response.attribute = kAttrPrivate | kAttrLocal;
    if (!(trace ? keepTraceResponses(cfg) : keepPingResponses(cfg))) response.attribute |= kAttrKillSent;
    timeToDate(response);

    // The position returned by one insertion is where the next begins, so the kludges stand in the
    // order of these calls.
    size_t at = addIntl(response, 0);
    at = addPointKludges(response, at);
    at = addMsgId(response, at, run.newMsgIdSerial());
    if (const std::string reply = replyId(request.text); !reply.empty())
        at = addKludge(response.text, at, "REPLY:", reply);
    at = addTzutc(response.text, at);
    at = insertText(response.text, at, charsetLine(request.text));
    addPid(response.text, at);

    const std::string responder = formatAddress(response.origin);
    appendPrintf(response.text, "\rHi,\r\rThis is a %.*s response from %s.\r\r\rOriginal message:\r",
                 static_cast<int>(kind.size()), kind.data(), responder.c_str());
    response.text += kRule;
    appendPrintf(response.text, "From: %-36.36s  %s\rTo  : %-36.36s  %s\r", request.fromName.c_str(),
                 formatAddress(request.origin).c_str(), request.toName.c_str(),
                 formatAddress(request.destination).c_str());
    appendPrintf(response.text, "Date: %04u-%02u-%02u %02u:%02u:%02u\rSubj: %s\r", request.year, request.month,
                 request.day, request.hour, request.minute, request.second, request.subject.c_str());
    response.text += kRule;
    // The quoted copy is bounded by the request's own text buffer, which the response was sized for.
    response.text += quotedText(request.text);
    response.text += kRule;

    // Temporary until the request's answer (or the toss of the packet that brought it) is committed with it.
    const int written = writeMsg(netmail, response, MsgTarget::netmail, MsgWriteMode::temporary);
    logPrintf(LOG_ALWAYS, "Processed PING request message from %s to %s", formatAddress(request.origin).c_str(),
              formatAddress(request.destination).c_str());
    return written < 0 ? 1 : 0;
}
