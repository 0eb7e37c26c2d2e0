#pragma once
// Who counts as the SysOp or a user of this system when a message gets a personal copy.
#include <string_view>

struct NetmailDirectory;
struct ConfigRecord;
struct MessageRecord;
struct RunContext;

// The name equals one of the configured user names (any case); an empty name never does.
[[nodiscard]] bool isUserName(const ConfigRecord& cfg, std::string_view name);

// The message is personal: addressed to the SysOp's name or a user name, or its subject (upper-cased) holds a
// configured topic.
[[nodiscard]] bool isPersonalMessage(const ConfigRecord& cfg, const MessageRecord& message);

// Writes a copy into the personal mail directory (temporary name, finished with the packet), with firstLine put in
// front of the text for the copy only. Nothing when no personal mail directory is set.
void writePersonalCopy(NetmailDirectory& netmail, MessageRecord& message, std::string_view firstLine = {});
