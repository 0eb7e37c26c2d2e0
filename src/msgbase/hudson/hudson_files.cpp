/*
 * Builds the paths of the base files from the configured directory, and reads or writes the
 * information record at offset 0 of msginfo.
 */
#include "msgbase/hudson/hudson_files.h"

#include <cstdlib>
#include <cstring>

#include "common/text/field_text.h"
#include "config/config_record.h"
#include "config/directory_setting.h"
#include "msgbase/hudson/hudson_base.h"
#include "platform/directory.h"

std::string hudsonDirectory(const HudsonBase& base) {
    return directorySetting(fieldText(base.config().messageBasePath));
}

std::string hudsonListDirectory(const HudsonBase& base) {
    const char* quick = std::getenv("QUICK");
    // A QUICK that is set but empty counts as not set.
    if (quick && *quick) return directorySetting(quick);
    return hudsonDirectory(base);
}

std::string hudsonFileName(const HudsonBase& base, std::string_view name, HudsonFiles files) {
    std::string file(name);
    // With sharing off both values of files give the same .bbs name.
    file += (base.sharing() == BaseSharing::on && files == HudsonFiles::temporaryWhenSharing) ? ".tlv" : ".bbs";
    return resolveExisting(hudsonDirectory(base), file);
}

HudsonInfo readHudsonInfo(File& file) {
    HudsonInfo info{};
    // A failed read may have filled part of info, so it is zeroed again: callers get a whole
    // record or zeros.
    if (!file.readFullyAt(&info, sizeof info, 0)) std::memset(&info, 0, sizeof info);
    return info;
}

HudsonInfo readHudsonInfo(const std::string& path) {
    File file;
    if (!file.open(path, kOpenRead)) return HudsonInfo{};
    return readHudsonInfo(file);
}

bool writeHudsonInfo(File& file, const HudsonInfo& info) { return file.writeFullyAt(&info, sizeof info, 0); }
