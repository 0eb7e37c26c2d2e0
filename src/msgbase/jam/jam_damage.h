#pragma once
// What is cheap to see of a damaged base before this run's first append to it: appending to such a base reuses
// numbers, shares text records or wraps counters, making the damage worse.
#include <optional>
#include <string>

class JamBases;
struct JamOpenBase;

// The damage found in an open base, nullopt when it looks whole. Reads the base header, the last index record
// and the header it points to.
[[nodiscard]] std::optional<std::string> jamDamageOf(JamOpenBase& base);

// Opens the base and checks it once per run (logging "JAM base ... is damaged: ..." then); the same answer after.
// nullopt when it looks whole or cannot be opened (the append reports that).
[[nodiscard]] std::optional<std::string> jamDamageBeforeAppend(JamBases& bases, const std::string& basePath);
