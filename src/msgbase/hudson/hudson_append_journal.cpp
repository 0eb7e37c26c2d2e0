/*
 * Keeps a small note file beside the Hudson base that holds the commit point to return to. It is
 * written before appends, deleted after a commit, and used by recovery to cut the files back.
 */
#include "msgbase/hudson/hudson_append_journal.h"

#include <cstring>

#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_writer.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"

namespace {

constexpr char kMagic[8] = {'T', 'L', 'V', 'H', 'A', 'J', '1', 0};

// Stored as the raw bytes of this struct, so writer and reader must agree on its layout.
struct Note {
    char magic[8];
    HudsonCommitPoint point;
};

}  // namespace

std::string hudsonAppendJournalPath(const HudsonBase& base) { return hudsonDirectory(base) + "tolvo-append.jnl"; }

bool hudsonNoteAppendStart(const HudsonBase& base, const HudsonCommitPoint& point) {
    Note note{};
    std::memcpy(note.magic, kMagic, sizeof kMagic);
    note.point = point;
    const std::string path = hudsonAppendJournalPath(base);
    const std::string temporary = path + ".new";
    File file;
    // The data is synced before the rename, so the final name never stands for unwritten contents;
    // the directory sync then makes the name itself last.
    return file.open(temporary, kOpenWrite | kOpenCreate | kOpenTruncate) && file.writeFully(&note, sizeof note) &&
           file.dataSync() && file.close() && renameReplacing(temporary, path) && syncDirectoryOf(path);
}

bool hudsonDropAppendJournal(const HudsonBase& base) { return deleteFileIfPresent(hudsonAppendJournalPath(base)).ok(); }

bool hudsonRecoverAppends(const HudsonBase& base) {
    const std::string path = hudsonAppendJournalPath(base);
    static_cast<void>(deleteFileIfPresent(path + ".new"));
    File file;
    if (!file.open(path, kOpenRead)) return true;  // none
    Note note{};
    const bool whole = file.readFullyAt(&note, sizeof note, 0) && std::memcmp(note.magic, kMagic, sizeof kMagic) == 0;
    static_cast<void>(file.close());  // read only
    // A failed cut keeps the note, so a later recovery can try again.
    if (whole && !hudsonCutBack(base, note.point)) return false;
    return hudsonDropAppendJournal(base);
}
