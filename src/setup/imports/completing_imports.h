#pragma once
// The two imports that complete the areas of tolvo.ar in place, each area written back as soon as it is
// completed: the BBS program's MESSAGES.RA and the descriptions of an echo list.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "setup/imports/import_files.h"

struct CompletionResult {
    unsigned count = 0;
    std::string failure;  // shown instead of the count when not empty
};

inline constexpr size_t kBackboneLimit = 65519;

// bbsProgram 0 (128-byte records) or 4, 5, 7 (224-byte records); setBoardCode is asked before the first area
// of the 224-byte file ('Y' or 'N').
CompletionResult completeFromMessagesRa(const ImportPlace& place, uint16_t bbsProgram,
                                        std::span<const uint8_t> messagesRa,
                                        const std::function<char()>& askSetBoardCode);
CompletionResult completeFromBackbone(const ImportPlace& place, std::span<const uint8_t> backbone);

// RemoteAccess < 2.00, 2.00/2.02, >= 2.50 or EleBBS.
[[nodiscard]] bool isRemoteAccess(uint16_t bbsProgram);
