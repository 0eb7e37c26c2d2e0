#pragma once
// Changing the attribute of one stored JAM message in place (Scan's sent mark with new text is jamMarkSent).
#include <cstdint>
#include <string>

class JamBases;

enum class JamMarkResult { done, notFound, failed };

// Sets and clears attribute bits of message number under the base's lock; setting or clearing the deleted bit moves
// ActiveMsgs with it. notFound for a number outside the index or a removed message (nothing is written then).
[[nodiscard]] JamMarkResult jamChangeAttribute(JamBases& bases, const std::string& basePath, uint32_t number,
                                               uint32_t set, uint32_t clear);
