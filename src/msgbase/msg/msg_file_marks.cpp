/*
 * Writes netmail changes as journal lines, reads them back and carries them out on the files. A
 * line holds the path and the file's identity as recorded; before a file is touched its identity
 * is taken again and compared, so a replayed line leaves a changed file alone. Marks end in
 * setMsgAttributes or a deletion, temporary messages go back into the lists that finishTempMsgs
 * works from.
 */
#include "msgbase/msg/msg_file_marks.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "common/text/hash64.h"
#include "common/text/string_printf.h"
#include "msgbase/msg/msg_files.h"
#include "msgbase/msg/msg_header.h"
#include "msgbase/msg/netmail_dir.h"
#include "platform/file_handle.h"
#include "platform/paths.h"

namespace {

bool sameFile(const std::string& path, const FileIdentity& identity) {
    const auto now = fileIdentity(path);
    return now && *now == identity;
}

// The marked file, unchanged but perhaps for the time a cut-short write of the mark stamped on it.
bool stillMarkedFile(const MsgFileMark& mark) {
    const auto now = fileIdentity(mark.path);
    if (!now) return false;
    if (*now == mark.identity) return true;
    // The change time is the one thing not compared here. A file whose attribute word was already
    // written still matches, as the digest leaves that word out, and the mark is then applied once
    // more.
    return mark.contentDigest != 0 && now->inode == mark.identity.inode && now->size == mark.identity.size &&
           msgContentDigest(mark.path) == mark.contentDigest;
}

// Message files are bounded by the text buffer; a longer one is told apart by its first bytes and its size.
constexpr size_t kDigestBytes = size_t{1} << 22;

// The closing space lets the digest or the path follow directly; both decoders read the four
// numbers in this order.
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

uint64_t msgContentDigest(const std::string& path) {
    File file = File::opened(path, kOpenRead | kOpenRegularOnly);
    const int64_t size = file ? file.size() : -1;
    if (size < 0) return 0;
    // At most 4 MiB (4194304 bytes) are read. The full size goes into the hash below, so a longer
    // file's length counts as well.
    std::string bytes(static_cast<size_t>(std::min<int64_t>(size, kDigestBytes)), '\0');
    if (!file.readFullyAt(bytes.data(), bytes.size(), 0)) return 0;
    constexpr size_t at = static_cast<size_t>(kMsgAttributeOffset);
    // The attribute word at offset 186 is blanked, so the digest is the same before and after a
    // mark is written.
    if (bytes.size() >= at + 2) bytes[at] = bytes[at + 1] = '\0';
    const uint64_t digest = Hash64().add(bytes).addValue(size).value();
    // 0 is kept for "not known", so a real digest of 0 becomes 1.
    return digest != 0 ? digest : 1;
}

std::string encodeMsgFileMark(const MsgFileMark& m) {
    std::string line = stringPrintf("M %c %u ", static_cast<char>(m.action), static_cast<unsigned>(m.attributes)) +
                       identityText(m.identity);
    if (m.contentDigest != 0) line += stringPrintf("#%016" PRIx64 " ", m.contentDigest);
    return line + m.path;
}

bool decodeMsgFileMark(std::string_view text, MsgFileMark& m) {
    const std::string line(text);
    char action = 0;
    unsigned attributes = 0;
    int used = 0;
    // %n is not counted in the result, so six values are expected. The path is not scanned but cut
    // from the line at used, which lets it contain spaces.
    if (std::sscanf(line.c_str(), "M %c %u %" SCNu64 " %" SCNd64 " %" SCNd64 " %" SCNd64 " %n", &action, &attributes,
                    &m.identity.inode, &m.identity.changeSeconds, &m.identity.changeNanoseconds, &m.identity.size,
                    &used) != 6 ||
        used == 0 || (action != 'S' && action != 'D'))
        return false;
    m.action = static_cast<SentAction>(action);
    m.attributes = static_cast<uint16_t>(attributes);
    m.contentDigest = 0;
    int digestUsed = 0;
    // The digest is optional. '#', 16 hex digits and a space make 18 characters; any other count
    // rejects the line.
    if (line[static_cast<size_t>(used)] == '#' &&
        (std::sscanf(line.c_str() + used, "#%16" SCNx64 " %n", &m.contentDigest, &digestUsed) != 1 || digestUsed != 18))
        return false;
    m.path = line.substr(static_cast<size_t>(used + digestUsed));
    return !m.path.empty();
}

bool applyMsgFileMark(NetmailDirectory& netmail, const MsgFileMark& mark) {
    if (!stillMarkedFile(mark)) return true;
    // A file that cannot be opened for writing or deleted falls through to the attribute write,
    // whose result then decides whether the mark is tried again.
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
    // A temporary message that is gone from the disk has no identity and is left out.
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
    // A partial read gives an empty text rather than half a journal.
    if (!file.readFully(text.data(), text.size())) text.clear();
    return text;
}
