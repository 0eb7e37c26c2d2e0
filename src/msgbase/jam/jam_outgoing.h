#pragma once
// Local unsent echomail in a JAM base, for Scan.
#include <cstdint>
#include <string>
#include <string_view>

class JamBases;
struct JamOpenBase;
struct JamMessageHeader;
struct MessageRecord;

// Reads the message at hdrOffset of the open base into message, with its kludge, SEEN-BY
// and PATH lines restored and the text cleaned, when its attribute has every bit of
// required and none of excluded. False otherwise, when it cannot be read, or when it would
// not fit the message buffer (logged "Message too big ... -> Skipped"). stored, when given, gets the header as read
// (left alone when it could not be read), so that a caller can tell why.
[[nodiscard]] bool jamReadMessage(const JamBases& bases, JamOpenBase& base, uint32_t hdrOffset, uint32_t number,
                                  uint32_t required, uint32_t excluded, MessageRecord& message,
                                  JamMessageHeader* stored = nullptr);

// The number of the first message at or after startNumber (0: the first of the base) that
// is local echomail, neither sent nor deleted, and not flagged LOK, read into message
// with its kludge, SEEN-BY and PATH lines restored. With OutgoingSearch::thisNumberOnly only
// startNumber itself is looked at. 0 when there is none or the base cannot be opened. A message whose text
// and subfields would not fit the message buffer is logged "Message too big ... ->
// Skipped" and left unsent. The base is closed before returning.
enum class OutgoingSearch { onward, thisNumberOnly };
uint32_t jamFindOutgoing(JamBases& bases, const std::string& basePath, uint32_t startNumber, OutgoingSearch search,
                         MessageRecord& message);

// Marks message number sent. With "Update text after Scan" the text of message (its
// kludge, SEEN-BY and PATH lines go into new subfields) replaces the stored one: a new
// header is appended and the index pointed at it; the old header is left deleted with
// TxtLen 0. False when the base cannot be opened, the number is below BaseMsgNum, the
// lock cannot be taken or a write fails (a failed text replacement is rolled back).
[[nodiscard]] bool jamMarkSent(JamBases& bases, const std::string& basePath, uint32_t number,
                               const MessageRecord& message);
