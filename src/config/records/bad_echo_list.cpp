/*
 * Loads the list of unknown area tags, adds to it in memory and writes it back whole as packed
 * 61-byte records. Writing takes the list as const, so the changed flag set by an add stays set
 * until the caller clears it.
 */
#include "config/records/bad_echo_list.h"

#include <cstring>

#include "common/text/field_text.h"
#include "common/text/text_compare.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"

BadEchoList readBadEchoList(const std::string& path) {
    BadEchoList list;
    File file;
    if (!file.open(path, kOpenRead)) return list;
    BadEchoEntry entry{};
    // A partial record at the end is dropped: 150 bytes give two entries, and the last 28 bytes
    // are ignored.
    while (list.entries.size() < kBadEchoMaxEntries && file.readFully(&entry, sizeof entry)) {
        // A tag on disk may fill all 51 bytes, so a terminator is forced.
        entry.tag[sizeof entry.tag - 1] = '\0';
        list.entries.push_back(entry);
    }
    return list;
}

bool addBadEcho(BadEchoList& list, std::string_view tag, const FtnAddress& origin, uint16_t akaIndex) {
    if (list.entries.size() >= kBadEchoMaxEntries) return false;
    for (const BadEchoEntry& e : list.entries)
        if (compareNoCase(fieldText(e.tag), tag) == 0) return false;
    BadEchoEntry entry{};
    if (!setFieldText(entry.tag, tag)) return false;
    entry.origin = origin;
    entry.akaIndex = akaIndex;
    list.entries.push_back(entry);
    list.changed = true;
    return true;
}

bool writeBadEchoList(const std::string& path, const BadEchoList& list) {
    const std::string_view bytes(reinterpret_cast<const char*>(list.entries.data()),
                                 list.entries.size() * sizeof(BadEchoEntry));
    return replaceFileAtomic(path, bytes).ok();
}
