#pragma once
// Maintenance of one JAM base: deleted messages dropped, optional purge by count and age, the files packed, the
// messages renumbered from 1, reply chains rebuilt and every user's lastread pointers moved to the new numbers.
// The base is streamed (headers and texts are never held whole) and replaced as one change (jam_rewrite).
#include <cstdint>
#include <string_view>

#include "msgbase/base_sharing.h"

struct AreaRecord;

// What a maintenance run does beside dropping deleted messages and packing.
enum class JamPurge { none, bySettings };                // by "# Messages", "# Days old", "# Days rcvd"
enum class JamDeletion { deletedOnly, everyDeletable };  // also every message that may be deleted
enum class JamSubjects { kept, prefixesStripped };       // "Re:" prefixes off the subjects
struct JamMaintainOptions {
    JamPurge purge = JamPurge::none;
    JamDeletion deletion = JamDeletion::deletedOnly;
    JamSubjects subjects = JamSubjects::kept;
};

enum class JamMaintainResult {
    Rewritten,    // the base was rewritten (or was already as the rewrite would leave it)
    NotOpened,    // missing, locked or unreadable: nothing changed
    Damaged,      // a header or text outside its file: nothing written
    WriteFailed,  // the new files could not be written or copied in (logged with the file): the old base stays,
                  // or one that was being copied in is finished by the next program that opens it
};

struct JamMaintainRequest {
    const AreaRecord& area;
    JamMaintainOptions options;
    std::string_view sysopName;
    uint32_t now = 0;  // the run's start as a JAM date
    BaseSharing sharing = BaseSharing::on;
};

// bytesSaved grows by the bytes the header, text and index files lost.
[[nodiscard]] JamMaintainResult jamMaintainArea(const JamMaintainRequest& request, int64_t& bytesSaved);

// The subject without its leading "RE:", "(R)" and "RE^n:" prefixes (any case) and the blanks after them.
std::string_view jamStripSubjectPrefixes(std::string_view subject);
