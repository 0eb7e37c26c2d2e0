/*
 * Packs a file into a zip bundle without an external program. packBuiltIn only returns its error
 * text, empty on success; builtInPackResult logs that text and turns it into 0 or 1, the result
 * form an ArchiverDone takes.
 */
#include "transport/bundles/builtin_pack.h"

#include "common/run/logging.h"
#include "config/archiver_commands.h"
#include "config/builtin_archiver.h"
#include "transport/bundles/archive_type.h"
#include "transport/bundles/zip_append.h"

bool packsBuiltIn(const ConfigRecord& cfg, uint8_t archiverType) {
    return builtInSetting(compressionCommand(cfg, archiverType)).has_value();
}

std::string packBuiltIn(uint8_t archiverType, const std::string& bundlePath, const std::string& filePath) {
    // Other formats are refused before the bundle is touched.
    if (archiverType != kArchiverZip)
        return "the built-in archiver packs only zip bundles, not " + std::string(archiverName(archiverType));
    return appendToZip(bundlePath, filePath).error;
}

int builtInPackResult(const std::string& error, const std::string& bundlePath, const std::string& filePath) {
    if (error.empty()) return 0;
    logPrintf(LOG_ALWAYS, "Cannot add %s to bundle %s: %s", filePath.c_str(), bundlePath.c_str(), error.c_str());
    return 1;
}
