#pragma once
// A text configuration file read line by line under the migration bounds.
#include <functional>
#include <string>
#include <string_view>

#include "setup/migration/migration.h"

// Calls each with the line's place ("<file>:<n>") and text, without the line end; false (and the failure set in
// migration) when the file cannot be read or is larger than kMigrationFileLimit.
[[nodiscard]] bool forEachLine(const std::string& path, Migration& migration,
                               const std::function<void(const std::string& where, std::string_view line)>& each);

// The address of a word (zone:net/node, the point optional).
[[nodiscard]] std::optional<FtnAddress> addressWord(std::string_view word);
// A non-negative decimal number, at most 65535.
[[nodiscard]] std::optional<uint16_t> numberWord(std::string_view word);
// The index of the address among the migrated ones, -1 when it is not one of them.
int akaIndex(const Migration& migration, const FtnAddress& address);
