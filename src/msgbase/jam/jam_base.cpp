/*
 * Splits a base path into directory and name to find its files on disk, and turns a descriptor
 * count into a limit on open bases.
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

std::vector<std::string> jamFileNames(std::string_view basePath, std::span<const std::string_view> extensions) {
    const std::string name(fileNamePart(basePath));
    std::vector<std::string> names;
    names.reserve(extensions.size());
    // openFiles pairs the results with its file handles by position, so this order must hold.
    for (std::string_view extension : extensions) names.push_back(name + std::string(extension));
    return resolveExistingAll(std::string(directoryPart(basePath)), names);
}

size_t jamOpenBaseLimitFor(size_t descriptors) {
    // The comparison keeps the unsigned subtraction from wrapping: 1024 descriptors give (1024 -
    // 256) / 4 = 192 bases, while 200 give 0, which the clamp raises to 64.
    const size_t usable = descriptors > kJamDescriptorReserve ? (descriptors - kJamDescriptorReserve) / 4 : 0;
    return std::clamp(usable, kJamOpenBaseFloor, kJamOpenBaseCap);
}
