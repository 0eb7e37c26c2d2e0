#pragma once
// Renumbering one .MSG directory to 1, 2, 3, ... and the mail readers' "lastread" file with it.
#include <cstddef>
#include <string>

// Message numbers taken from one directory; further files keep their numbers.
inline constexpr size_t kMaxRenumbered = 32760;

struct RenumberResult {
    unsigned renamed = 0;
    bool lastReadChanged = false;
};

// Renames the k-th lowest message to k.msg, never over another file, and maps every number of "lastread" to the
// new numbering. A run stopped on the way is finished by the next one: the new "lastread" waits beside the old one
// until the renames are done, and the renames are the same when done again.
RenumberResult renumberMsgDirectory(const std::string& dir);
