#pragma once
// The SMTP dialogue of one run: a connection opened by the first mail and kept for the following ones.
#include <string>
#include <string_view>

#include "platform/tcp_client.h"

struct MessageRecord;

// Seconds a connect, a whole reply or the sending of one buffer may take: TOLVO_SMTP_TIMEOUT, else 60.
int smtpTimeoutSeconds();

class SmtpSession {
public:
    // One mail with the record's names, subject and body text and the files of fileList (blank separated, names
    // in double quotes may hold blanks) as attachments, and messageId ("<left@right>") as its Message-ID. 0 sent,
    // 1 failed (logged). The connection stays open.
    [[nodiscard]] int sendSmtpMail(std::string_view server, std::string_view sender, std::string_view recipient,
                                   const MessageRecord& message, std::string_view fileList, std::string_view messageId);
    // QUIT and close, when a connection is open.
    void closeSmtp();

private:
    [[nodiscard]] bool open(std::string_view server);
    bool fail(std::string_view text);
    // Reads reply lines up to the last one ("NNN "), at most 100 of them, compares its code.
    [[nodiscard]] bool expect(int code, std::string_view text);
    [[nodiscard]] bool put(std::string_view text);
    [[nodiscard]] bool flush();
    [[nodiscard]] bool sendMail(std::string_view sender, std::string_view recipient, const MessageRecord& message,
                                std::string_view fileList, std::string_view messageId);

    TcpClient socket_;
    int timeoutSeconds_ = 60;
    std::string buffer_;  // collected up to 8192 bytes before a send
};
