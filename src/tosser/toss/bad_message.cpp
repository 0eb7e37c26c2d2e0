/*
 * Adds the origin, destination and reason of a rejected message to its text as kludge lines, then
 * stores it on the bad board. The text is changed before the write and stays changed if that
 * fails, so a second call with the same record adds the lines twice.
 */
#include "msgbase/hudson/hudson_files.h"

#include <cerrno>
#include "common/run/error_state.h"
#include "tosser/toss/bad_message.h"

#include <string>

#include "common/message/message_record.h"
#include "common/run/run_state.h"
#include "common/text/text_compare.h"
#include "common/time/date_time.h"
#include "platform/clock.h"
#include "tosser/toss/hudson_store.h"

namespace {

// For "AREA:X\rHi" the CR is at 6 and the result 7; without a CR it is the end of the text.
size_t afterFirstLine(const std::string& text) {
    const size_t cr = text.find('\r');
    return cr == std::string::npos ? text.size() : cr + 1;
}

}  // namespace

void addBadMessageKludges(MessageRecord& message, const FtnAddress& source, const FtnAddress& destination,
                          std::string_view reason, std::string_view localTime) {
    std::string lines =
        "\x01TOLVO SRC: " + formatAddress(source) + "\r\x01TOLVO DEST: " + formatAddress(destination) + "\r";
    // Without a reason localTime is not used either.
    if (!reason.empty()) lines += "\x01TOLVO BAD: " + std::string(reason) + " (" + std::string(localTime) + ")\r";
    std::string& text = message.text;
    // A text without any line end gets one, so the kludges start a line of their own.
    if (text.find('\r') == std::string::npos && !text.empty()) text.push_back('\r');
    // Inserted behind the first line, so that an AREA line stays at the start, where it is looked
    // for. An empty text becomes just the kludges.
    insertText(text, afterFirstLine(text), lines);
}

ErrorState storeBadMessage(HudsonBase& hudson, RunState& state, MessageRecord& message, std::string_view reason,
                           const FtnAddress& source, const FtnAddress& destination, uint16_t badBoard) {
    addBadMessageKludges(message, source, destination, reason, timeText(timeNow()));
    if (storeInHudson(hudson, state.counters, message, badBoard, SeenByPath::keep) != 0) {
        state.fail(ErrorState::hudsonBadWrite, hudsonFailedPath(hudson), errno);
        return ErrorState::hudsonBadWrite;
    }
    // Counted only once the write has succeeded.
    state.counters.bad.add();
    return ErrorState::none;
}
