#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/address/ftn_address.h"

struct MessageRecord;

// A generated kludge line "\x01name value\r" is at most this long, CR included.
inline constexpr size_t kKludgeLineLimit = 323;

// Inserts "\x01name value\r" at position (the value is cut so the line keeps its CR) and
// returns the position behind it, so chained calls keep their lines in call order.
size_t addKludge(std::string& text, size_t position, std::string_view name, std::string_view value);

// Finds the line beginning with name (0x01 included), returns what follows name up to CR, LF
// or NUL (at most maxLength characters) and removes the line. Nothing when not found.
std::optional<std::string> takeKludge(std::string& text, std::string_view name, size_t maxLength = std::string::npos);

// The value of the first line beginning with name, up to CR, LF or NUL; nothing when absent.
[[nodiscard]] std::optional<std::string_view> kludgeValue(std::string_view text, std::string_view name);

// The zone:net/node[.point] behind name; 0:0/0.0 when absent or unreadable.
FtnAddress kludgeAddress(std::string_view text, std::string_view name);

// "\x01INTL dz:dn/df oz:on/of\r" from the message's destination and origin.
size_t addIntl(MessageRecord& message, size_t position);
// The same only when the text has no INTL line yet; otherwise position is returned.
size_t addIntlIfMissing(MessageRecord& message, size_t position);
// "\x01MSGID: <origin> <serial as 8 lower-case hex digits>\r".
size_t addMsgId(MessageRecord& message, size_t position, uint32_t serial);
// "\x01PID: <programId>\r".
size_t addPid(std::string& text, size_t position);
// TOPT when the destination has a point, then FMPT when the origin has one.
size_t addPointKludges(MessageRecord& message, size_t position);
// "\x01TZUTC: <offset>\r" when the local time zone is known; otherwise nothing.
size_t addTzutc(std::string& text, size_t position);

// " <address> @YYYYMMDD.HHMMSS.mmm.UTC <program>(<runName>) <version>\r": what follows the
// kludge name of the Via and RESCANNED lines.
std::string programStamp(std::string_view address, const timespec& utcNow, std::string_view runName);
// "\x01Via <address> @YYYYMMDD.HHMMSS.mmm.UTC <program>(<runName>) <version>\r" for the
// given UTC wall-clock time.
std::string viaLine(std::string_view address, const timespec& utcNow, std::string_view runName);
// Adds the Via line for the AKA (the main address for an index outside the list): at the
// end of the text (behind a line end added when missing), or after the first line.
enum class ViaPlace { afterFirstLine, atEnd };
void addVia(std::string& text, std::span<const AkaEntry> akas, int akaIndex, ViaPlace place, std::string_view runName);
