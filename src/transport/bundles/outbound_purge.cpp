/*
 * Clears weekday-named bundles out of the outbound tree. purgeOutbound finds today's weekday and
 * runs purgeSentBundles on the outbound directory; for flow-file mailers it also goes through the
 * point directories and the sibling zone directories. What happens to a bundle depends on its
 * weekday, its size and, for one mailer, the bundle table, which is read but not changed here.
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

// In the order of tm_wday, so that an index here can be compared with today.
constexpr std::string_view kWeekDays[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};

void removeBundle(const std::string& path) {
    logPrintf(LOG_ALWAYS, "Removing: %s", path.c_str());
    ::unlink(path.c_str());
}

bool isDirectoryItem(const DirectoryItem& item) { return item.statusOk && S_ISDIR(item.status.st_mode); }

// The directory and its point subdirectories; a point directory left empty goes.
void purgeWithPoints(const std::string& dir, uint16_t mailer, const BundleTable& table, int today) {
    purgeSentBundles(dir, mailer, table, today);
    for (const DirectoryItem& item :
         listDirectoryWithStatus(dir, [](std::string_view n) { return matchFileMask("*.pnt", n); })) {
        if (!isDirectoryItem(item)) continue;
        const std::string pointDir = dir + item.name + "/";
        purgeSentBundles(pointDir, mailer, table, today);
        // Tried after the purge, which may just have emptied the directory.
        removeDirectory(pointDir);
    }
}

// name is base + "." + 3 or 4 hex digits.
bool isZoneDirectoryName(std::string_view name, std::string_view base) {
    // The length test comes first, so name[base.size()] below lies within the name. With base
    // "out", "out.002" (3 + 4 characters) passes and "out.02" does not.
    if (name.size() != base.size() + 4 && name.size() != base.size() + 5) return false;
    if (compareNoCaseN(name, base, base.size()) != 0 || name[base.size()] != '.') return false;
    for (char c : name.substr(base.size() + 1))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

void purgeSentBundles(const std::string& directory, uint16_t mailer, const BundleTable& table, int today) {
    for (int d = 0; d < 7; ++d) {
        const std::string mask = "*." + std::string(kWeekDays[d]) + "?";
        for (const std::string& name :
             listDirectory(directory, [&](std::string_view n) { return matchFileMask(mask, n); })) {
            const std::string path = directory + name;
            File file;
            // A bundle that cannot be opened for reading and writing is left as it is.
            if (!file.open(path, kOpenReadWrite)) continue;
            const int64_t size = file.size();
            if (mailer == kMailerDBridge) {
                const bool inTable = table.containsName(name);
                if (d == today) {
                    // Today's bundle keeps its name and loses its content; a run on another
                    // weekday then removes it in the branch below.
                    if (!inTable) file.truncate(0);
                } else if (!inTable || size == 0) {
                    file.close();
                    removeBundle(path);
                }
            } else if (d != today && size == 0) {
                file.close();
                removeBundle(path);
            }
        }
    }
}

void purgeOutbound(const ConfigRecord& cfg, const BundleTable& table) {
    const std::string outbound = directorySetting(fieldText(cfg.outboundPath));
    std::tm now{};
    // A failed time conversion counts as Sunday.
    const int today = localTime(timeNow(), now) ? now.tm_wday : 0;
    if (!isFlowFileMailer(cfg.mailer)) {
        purgeSentBundles(outbound, cfg.mailer, table, today);
        return;
    }
    purgeWithPoints(outbound, cfg.mailer, table, today);

    const std::string own = withoutTerminator(outbound);
    const std::string ownName(fileNamePart(own));
    const std::string parent(directoryPart(own));
    // Cut at the first dot: an outbound "out.001" gives the base "out", so its siblings "out.002"
    // and "out.003" are found as well. The outbound itself then matches too and is gone through
    // again.
    const std::string base = ownName.substr(0, ownName.find('.'));
    int error = 0;
    const std::vector<DirectoryItem> zones = listDirectoryWithStatus(
        parent, [&](std::string_view n) { return isZoneDirectoryName(n, base); }, &error);
    if (error != 0) {
        logPrintf(LOG_ALWAYS, "*** Error opendir on: %s [%s]", parent.c_str(), std::strerror(error));
        return;
    }
    // The list is complete before the first zone is purged, so removals do not disturb the
    // directory reading.
    for (const DirectoryItem& item : zones)
        if (isDirectoryItem(item)) purgeWithPoints(parent + item.name + "/", cfg.mailer, table, today);
}
