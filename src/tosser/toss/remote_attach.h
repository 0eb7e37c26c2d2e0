#pragma once
// File attaches that arrive from other systems. Their subject becomes a path on this system (the mailer sends the
// files, FLAGS KFS/TFS delete or truncate them after sending), so only bare names of files that came in through
// the inbound directory are taken.
#include <string>
#include <string_view>

struct MessageRecord;

// Every blank-separated word of the subject is a bare file name (no '/', '\', ':', no leading '.', no control
// bytes) of a regular file in inboundDir. An empty subject names nothing and is refused.
[[nodiscard]] bool attachNamesInbound(std::string_view subject, const std::string& inboundDir);

// Removes the words KFS and TFS from the FLAGS lines of the text.
void dropSendActions(std::string& text);

// For a file attach from a packet that is not secure: refuses (File attached cleared, "File attach with path
// refused" logged) a subject that names anything but inbound files, and drops KFS/TFS. True when refused.
bool checkRemoteAttach(MessageRecord& message, const std::string& inboundDir);
