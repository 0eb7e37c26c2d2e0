/*
 * Picks out mail bundles by the weekday masks and sorts them by age. isBundleName filters the
 * directory scan; each name that passes is checked for type and access and then inserted at its
 * place, so the list is in order after every step and no final sort is needed.
 */
#include "transport/bundles/inbound_bundles.h"

#include <sys/stat.h>
#include <algorithm>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "common/text/wildcard.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

bool isBundleName(std::string_view name) {
    static constexpr const char* kMasks[] = {"*.su?", "*.mo?", "*.tu?", "*.we?", "*.th?", "*.fr?", "*.sa?"};
    return std::any_of(std::begin(kMasks), std::end(kMasks),
                       [&](const char* mask) { return matchWildcard(mask, name); });
}

std::vector<InboundBundle> listInboundBundles(const std::string& inboundDir) {
    std::vector<InboundBundle> bundles;
    for (const DirectoryItem& item : listDirectoryWithStatus(inboundDir, isBundleName)) {
        const std::string path = joinPath(inboundDir, item.name);
        if (item.statusOk && !S_ISREG(item.status.st_mode)) {
            logPrintf(LOG_ALWAYS, "Skipped %s: not a regular file", printableText(path).c_str());
            continue;
        }
        // Without a status neither type nor time is known, so such an entry counts as one that
        // cannot be opened.
        if (!item.statusOk || openForReadWriteError(path) != 0)
            fatalPrintf(kExitResources, "Not sufficient rights on: %s", printableText(path).c_str());
        const int64_t modified = item.status.st_mtim.tv_sec;
        // Before the first one that is not older: equal times put the later-listed bundle in front.
        auto at = std::find_if(bundles.begin(), bundles.end(),
                               [&](const InboundBundle& b) { return b.modified >= modified; });
        // With times 100 and 300 listed, 200 goes between them; 400 finds no match and lands at
        // the end.
        bundles.insert(at, InboundBundle{path, modified});
    }
    return bundles;
}
