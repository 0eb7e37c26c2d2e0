#pragma once
// One stored .MSG file: the 190-byte header, then the text with its terminating NUL.
#include <string>
#include <string_view>

#include "msgbase/msg/msg_header.h"

struct MessageRecord;

enum class MsgReadStatus {
    ok,
    cannotOpen,
    tooLarge,     // longer than the text buffer plus the header
    shortHeader,  // fewer than 190 bytes
};

struct [[nodiscard]] MsgReadResult {
    MsgReadStatus status = MsgReadStatus::ok;
    bool dateOk = true;    // false: the date text fitted no known form
    bool textCut = false;  // the text was cut to the record's limit
};

// Clears record and fills it from the file: names, subject, the first 19 characters of
// the date text and the date read from it, attribute and the 2D addresses (zones and
// points are left to the kludge lines). The text ends at its first NUL or at the end of
// the file, and is cut to the record's text limit.
MsgReadResult readMsgFile(const std::string& path, MessageRecord& record);

enum class MsgWriteStatus {
    ok,
    exists,  // the name is taken: try another number
    cannotCreate,
    writeFailed,  // the partial file has been removed
};

// Creates path exclusively and writes header, text and a NUL. A short write removes the
// file again so that no truncated message is ever sent. readOnly leaves it with mode 0444.
[[nodiscard]] MsgWriteStatus createMsgFile(const std::string& path, const MsgHeader& header, std::string_view text,
                                           bool readOnly);
