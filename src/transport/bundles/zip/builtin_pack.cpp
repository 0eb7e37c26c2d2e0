/*
 * Chooses and runs the built-in archiver for outgoing bundles. packBuiltIn does the work and
 * returns any failure as text, which builtInPackResult later logs and turns into an exit code, so
 * that logging stays in the calling thread.
 */
#include "transport/bundles/zip/builtin_pack.h"

#include "common/run/logging.h"
#include "config/archiver_commands.h"
#include "config/builtin_archiver.h"
#include "transport/bundles/archive_type.h"
#include "transport/bundles/zip/zip_append.h"

bool packsBuiltIn(const ConfigRecord& cfg, uint8_t archiverType) {
    return builtInSetting(compressionCommand(cfg, archiverType)).has_value();
}

std::string packBuiltIn(uint8_t archiverType, const std::string& bundlePath, const std::string& filePath) {
    // An empty text means success; other archive types fail here without touching the bundle.
    const std::string why = archiverType == kArchiverZip ? appendToZip(bundlePath, filePath).error
                                                         : "the built-in archiver packs only zip bundles, not " +
                                                               std::string(archiverName(archiverType));
    return why.empty() ? why : "Cannot add " + filePath + " to bundle " + bundlePath + ": " + why;
}

int builtInPackResult(const std::string& failure) {
    if (failure.empty()) return 0;
    logMessage(failure, LOG_ALWAYS);
    return 1;
}
