/*
 * Clears weekday bundles out of the outbound. purgeOutbound takes today's weekday and the list of
 * directories, then runs purgeSentBundles on each one and afterwards removes point directories.
 * For mailers without flow files only the outbound directory itself is purged.
 */
#include "transport/bundles/outbound_purge.h"

#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "common/run/logging.h"
#include "common/text/field_text.h"
#include "common/text/text_compare.h"
#include "common/text/wildcard.h"
#include "config/config_record.h"
#include "config/directory_setting.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "platform/paths.h"
#include "transport/bundles/bundle_table.h"
#include "transport/bundles/outbound_paths.h"

namespace {

// In the order of tm_wday, so that an index can be compared with today.
constexpr std::string_view kWeekDays[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};

void removeBundle(const std::string& path) {
    logPrintf(LOG_ALWAYS, "Removing: %s", path.c_str());
    ::unlink(path.c_str());
}

}  // namespace

// The table matters only for D'Bridge. With today = 3, an unlisted bundle "x.we1" is cut to zero
// bytes and stays, while an unlisted "x.tu1" is removed whatever its size.
void purgeSentBundles(const std::string& directory, uint16_t mailer, const BundleTable& table, int today) {
    for (int d = 0; d < 7; ++d) {
        const std::string mask = "*." + std::string(kWeekDays[d]) + "?";
        for (const std::string& name :
             listDirectory(directory, [&](std::string_view n) { return matchFileMask(mask, n); })) {
            const std::string path = directory + name;
            File file;
            // A bundle that cannot be opened for reading and writing is left alone.
            if (!file.open(path, kOpenReadWrite)) continue;
            const int64_t size = file.size();
            if (mailer == kMailerDBridge) {
                const bool inTable = table.containsName(name);
                // The day comes from the extension and not from the file's date, so a bundle left
                // from the same weekday of an earlier week counts as today's.
                if (d == today) {
                    if (!inTable) static_cast<void>(file.truncate(0));  // tried again at the next purge
                } else if (!inTable || size == 0) {
                    static_cast<void>(file.close());  // not written
                    removeBundle(path);
                }
            } else if (d != today && size == 0) {
                static_cast<void>(file.close());  // not written
                removeBundle(path);
            }
        }
    }
}

void purgeOutbound(const ConfigRecord& cfg, const BundleTable& table) {
    const std::string outbound = directorySetting(fieldText(cfg.outboundPath));
    std::tm now{};
    // When the local time cannot be had, Sunday is assumed.
    const int today = localTime(timeNow(), now) ? now.tm_wday : 0;
    if (!isFlowFileMailer(cfg.mailer)) {
        purgeSentBundles(outbound, cfg.mailer, table, today);
        return;
    }
    int error = 0;
    const std::vector<OutboundDirectory> dirs = outboundDirectories(outbound, &error);
    // The error concerns the parent directory, so just the zone directories are missing from the
    // list; the outbound and its point directories are still purged.
    if (error != 0)
        logPrintf(LOG_ALWAYS, "*** Error opendir on: %s [%s]",
                  std::string(directoryPart(withoutTerminator(outbound))).c_str(), std::strerror(error));
    // Bundles go first, because their removal is what can leave a point directory empty for the
    // next loop.
    for (const OutboundDirectory& dir : dirs) purgeSentBundles(dir.path, cfg.mailer, table, today);
    // A point directory left empty goes.
    for (const OutboundDirectory& dir : dirs)
        if (dir.point) static_cast<void>(removeDirectory(dir.path));  // one that is not empty stays
}
