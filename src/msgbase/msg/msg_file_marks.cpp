#include "msgbase/msg/msg_file_marks.h"

#include <cinttypes>
#include <cstdio>

#include "common/text/string_printf.h"
#include "msgbase/msg/msg_files.h"
#include "msgbase/msg/netmail_dir.h"
#include "platform/paths.h"

namespace {

bool sameFile(const std::string& path, const FileIdentity& identity) {
    const auto now = fileIdentity(path);
    return now && *now == identity;
}

std::string identityText(const FileIdentity& id) {
    return stringPrintf("%" PRIu64 " %" PRId64 " %" PRId64 " %" PRId64 " ", id.inode, id.changeSeconds,
                        id.changeNanoseconds, id.size);
}

MsgEntry entryOf(const std::string& path, std::string_view extension) {
    MsgEntry entry;
    entry.name = std::string(fileNamePart(path));
    entry.number = msgNumberOf(entry.name, extension).value_or(0);
    entry.path = path;
    return entry;
}

}  // namespace

std::string encodeMsgFileMark(const MsgFileMark& m) {
    return stringPrintf("M %c %u ", static_cast<char>(m.action), static_cast<unsigned>(m.attributes)) +
           identityText(m.identity) + m.path;
}

bool decodeMsgFileMark(std::string_view text, MsgFileMark& m) {
    const std::string line(text);
    char action = 0;
    unsigned attributes = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), "M %c %u %" SCNu64 " %" SCNd64 " %" SCNd64 " %" SCNd64 " %n", &action, &attributes,
                    &m.identity.inode, &m.identity.changeSeconds, &m.identity.changeNanoseconds, &m.identity.size,
                    &used) != 6 ||
        used == 0 || (action != 'S' && action != 'D'))
        return false;
    m.action = static_cast<SentAction>(action);
    m.attributes = static_cast<uint16_t>(attributes);
    m.path = line.substr(static_cast<size_t>(used));
    return true;
}

bool applyMsgFileMark(NetmailDirectory& netmail, const MsgFileMark& mark) {
    if (!sameFile(mark.path, mark.identity)) return true;
    if (mark.action == SentAction::remove && openForReadWriteError(mark.path) == 0 && deleteMsgFile(mark.path))
        return true;
    return setMsgAttributes(netmail, mark.attributes, entryOf(mark.path, kMsgExtension)) == 0;
}

std::string encodeTempMsgFile(const TempMsgFile& t) {
    return stringPrintf("T %d ", t.personal ? 1 : 0) + identityText(t.identity) + t.path;
}

bool decodeTempMsgFile(std::string_view text, TempMsgFile& t) {
    const std::string line(text);
    int personal = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), "T %d %" SCNu64 " %" SCNd64 " %" SCNd64 " %" SCNd64 " %n", &personal,
                    &t.identity.inode, &t.identity.changeSeconds, &t.identity.changeNanoseconds, &t.identity.size,
                    &used) != 5 ||
        used == 0)
        return false;
    t.personal = personal != 0;
    t.path = line.substr(static_cast<size_t>(used));
    return true;
}

std::vector<TempMsgFile> pendingTempMsgFiles(const NetmailDirectory& netmail) {
    std::vector<TempMsgFile> temps;
    for (bool personal : {false, true})
        for (const MsgEntry& entry : personal ? netmail.state.tempPersonal : netmail.state.tempNetmail)
            if (const auto identity = fileIdentity(entry.path)) temps.push_back({entry.path, *identity, personal});
    return temps;
}

void queueTempMsgFile(NetmailDirectory& netmail, const TempMsgFile& temp) {
    if (!sameFile(temp.path, temp.identity)) return;
    (temp.personal ? netmail.state.tempPersonal : netmail.state.tempNetmail)
        .push_back(entryOf(temp.path, kTempMsgExtension));
}

std::string readSmallJournal(const std::string& path) {
    File file = File::opened(path, kOpenRead);
    std::string text;
    const int64_t size = file ? file.size() : -1;
    if (size <= 0 || size > (1 << 24)) return text;
    text.resize(static_cast<size_t>(size));
    if (!file.readFully(text.data(), text.size())) text.clear();
    return text;
}
