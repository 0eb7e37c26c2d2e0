#pragma once
#include <string>

class JamBases;
struct MessageRecord;

// Appends one message to the JAM base at basePath (opened, or kept open from the last
// call). MessageSource::local: written on this system, so Scan must export it; it is also listed in
// echomail.jam. The message itself is not changed. While the appends are tracked (the toss) the message is
// gathered and written at the next flush (jam_append_buffer); otherwise at once. Every write is checked: on any
// failure the files of the flush are cut back to their old sizes and false is returned (the caller logs
// "Can't write JAM message to: %s").
enum class MessageSource { received, local };
[[nodiscard]] bool jamWriteMessage(JamBases& bases, const std::string& basePath, const MessageRecord& message,
                                   MessageSource source);
