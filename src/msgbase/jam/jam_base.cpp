/*
 * Resolves a base's file names and derives the open-base limit from the descriptor count.
 */
#include "msgbase/jam/jam_base.h"

#include <algorithm>

#include "platform/directory.h"
#include "platform/paths.h"

std::string jamFileName(std::string_view basePath, std::string_view extension) {
    std::string name(fileNamePart(basePath));
    name.append(extension);
    return resolveExisting(std::string(directoryPart(basePath)), name);
}

size_t jamOpenBaseLimitFor(size_t descriptors) {
    // 1024 descriptors give (1024 - 256) / 4 = 192; 256 or fewer give 0, raised to 64.
    const size_t usable = descriptors > kJamDescriptorReserve ? (descriptors - kJamDescriptorReserve) / 4 : 0;
    return std::clamp(usable, kJamOpenBaseFloor, kJamOpenBaseCap);
}
