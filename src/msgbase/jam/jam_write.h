#pragma once
#include <string>

class JamBases;
struct MessageRecord;

// Appends one message to the JAM base at basePath (opened, or kept open from the last
// call). MessageSource::local: written on this system, so Scan must export it; it is also listed in
// echomail.jam. The message itself is not changed. Every write is checked: on any
// failure the three files are cut back to their old sizes and false is returned (the
// caller logs "Can't write JAM message to: %s").
enum class MessageSource { received, local };
[[nodiscard]] bool jamWriteMessage(JamBases& bases, const std::string& basePath, const MessageRecord& message,
                                   MessageSource source);
