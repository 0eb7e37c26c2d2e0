/*
 * Copies one outgoing file into the configured backup directory under its own name and reports the
 * outcome in the log and as the return value.
 */
#include "transport/bundles/outgoing_backup.h"

#include <filesystem>

#include "common/run/logging.h"
#include "common/text/field_text.h"
#include "config/config_record.h"
#include "config/directory_setting.h"
#include "platform/paths.h"

namespace {
// Logged when "Outbound activities", "Inbound packet info" or "Pack routing" is on.
constexpr uint16_t kBackupLogMask = LOG_OUTBOUND | LOG_PKTINFO | LOG_PACK;
}  // namespace

bool backupOutgoingFile(const ConfigRecord& cfg, const std::string& path) {
    const std::string dir = directorySetting(fieldText(cfg.outboundBackupPath));
    // No directory set counts as success, so callers see false just for a failed copy.
    if (dir.empty()) return true;
    const std::string target = dir + std::string(fileNamePart(path));
    // With ec given, copy_file reports a failed copy through it instead of throwing.
    std::error_code ec;
    const bool copied = std::filesystem::copy_file(path, target, std::filesystem::copy_options::overwrite_existing, ec);
    logPrintf(kBackupLogMask, copied ? "Backup %s -> %s" : "Backup Failed! %s -> %s", path.c_str(), target.c_str());
    return copied;
}
