#pragma once
// The SMTP pass that Pack and Mgr end with.
struct CommandRun;

// Mails what waits for the nodes with an e-mail address ("Send smtp"), then closes the connection.
void sendWaitingSmtpMail(CommandRun& command);
