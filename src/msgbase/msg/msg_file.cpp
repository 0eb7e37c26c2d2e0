/*
 * Turns one stored .MSG file into a message record and, the other way, creates one from a finished
 * header and a text. The reader judges a file by its size before it allocates the text buffer,
 * then takes text, names, date and addresses from it. The writer creates the file only under a
 * free name and removes it again unless each step succeeded.
 */
#include "msgbase/msg/msg_file.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/message/message_record.h"
#include "common/text/field_text.h"
#include "msgbase/msg/msg_date.h"
#include "platform/file_ops.h"

MsgReadResult readMsgFile(const std::string& path, MessageRecord& record) {
    MsgReadResult result;
    record.clear();
    File file;
    if (!file.open(path, kOpenRead | kOpenRegularOnly)) {
        result.status = MsgReadStatus::cannotOpen;
        return result;
    }
    const size_t textRoom = record.textCapacity();
    const int64_t size = file.size();
    // The negative test comes first: a failed size() cast to unsigned would be huge. Both cases
    // end as tooLarge.
    if (size < 0 || static_cast<uint64_t>(size) > textRoom + kMsgHeaderSize) {
        result.status = MsgReadStatus::tooLarge;
        return result;
    }
    MsgHeader header{};
    if (static_cast<size_t>(size) < kMsgHeaderSize || !file.readFully(&header, sizeof header)) {
        result.status = MsgReadStatus::shortHeader;
        return result;
    }
    std::vector<char> text(static_cast<size_t>(size) - kMsgHeaderSize);
    const ssize_t got = file.read(text.data(), text.size());
    // The text may run to the end of the file without a NUL, so the search stops at the bytes
    // read.
    const size_t length = got > 0 ? strnlen(text.data(), static_cast<size_t>(got)) : 0;
    result.textCut = !record.setText(std::string_view(text.data(), length));

    record.fromName.set(fieldText(header.fromUserName));
    record.toName.set(fieldText(header.toUserName));
    record.subject.set(fieldText(header.subject));
    std::string_view date = fieldText(header.dateTime).substr(0, 19);
    record.dateText.set(date);
    result.dateOk = parseMsgDate(date, record);
    record.attribute = header.attribute;
    record.origin.net = header.origNet;
    record.origin.node = header.origNode;
    record.destination.net = header.destNet;
    record.destination.node = header.destNode;
    return result;
}

MsgWriteStatus createMsgFile(const std::string& path, const MsgHeader& header, std::string_view text, bool readOnly) {
    File file = createExclusive(path);
    if (!file) return file.error() == EEXIST ? MsgWriteStatus::exists : MsgWriteStatus::cannotCreate;
    const char nul = '\0';
    bool ok = file.writeFully(&header, sizeof header) && file.writeFully(text.data(), text.size()) &&
              file.writeFully(&nul, 1);
    // close() stands before ok so that it runs even after a failed write, and its own error counts
    // too.
    ok = file.close() && ok;
    if (ok && readOnly) ok = ::chmod(path.c_str(), 0444) == 0;
    if (!ok) {
        ::unlink(path.c_str());
        return MsgWriteStatus::writeFailed;
    }
    return MsgWriteStatus::ok;
}
