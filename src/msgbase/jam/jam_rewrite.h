#pragma once
// Replacing the files of a JAM base as one change: the new contents go into "<file>.new" beside the old ones,
// are synced, a marker names the files to replace, and only then are they renamed over the old ones. A run that
// stops before the marker leaves the old base (and stray .new files, removed by the next recovery); one that stops
// after it is finished by the next recovery, which completes the renames.
#include <string>
#include <string_view>
#include <vector>

// "<file>.new" of a base file.
std::string jamNewFileName(const std::string& file);

// Renames the listed .new files (jlr, jdx, jdt, jhr order as given) over the base's files. False with errno when
// the marker cannot be written; a failed rename leaves the marker for recovery.
[[nodiscard]] bool jamReplaceFiles(const std::string& basePath, const std::vector<std::string>& extensions);

// Completes a replacement that had its marker, else removes leftover .new files. Cheap when there is nothing.
void jamRecoverRewrite(const std::string& basePath);
