#include "msgbase/hudson/hudson_files.h"

#include <cstdlib>
#include <cstring>

#include "common/field_text.h"
#include "config/config_record.h"
#include "config/directory_setting.h"
#include "msgbase/sharing_mode.h"
#include "platform/directory.h"

namespace {

struct HudsonSettings {
    const ConfigRecord* config = nullptr;
    int64_t runStart = 0;
    bool alwaysLock = false;
};

HudsonSettings& settings() {
    static HudsonSettings s;
    return s;
}

}  // namespace

void hudsonUseConfig(const ConfigRecord& cfg, int64_t runStart) {
    settings().config = &cfg;
    settings().runStart = runStart;
}

int64_t hudsonRunStart() { return settings().runStart; }

const ConfigRecord& hudsonConfig() {
    if (!settings().config) std::abort();  // a caller forgot hudsonUseConfig: a programming error
    return *settings().config;
}

void setHudsonAlwaysLock(bool on) { settings().alwaysLock = on; }
bool hudsonAlwaysLock() { return settings().alwaysLock; }

std::string hudsonDirectory() { return directorySetting(fieldText(hudsonConfig().messageBasePath)); }

std::string hudsonFileName(std::string_view name, bool real) {
    std::string file(name);
    file += (messageBaseSharing() && !real) ? ".tlv" : ".bbs";
    return resolveExisting(hudsonDirectory(), file);
}

HudsonInfo readHudsonInfo(File& file) {
    HudsonInfo info{};
    if (!file.readFullyAt(&info, sizeof info, 0)) std::memset(&info, 0, sizeof info);
    return info;
}

HudsonInfo readHudsonInfo(const std::string& path) {
    File file;
    if (!file.open(path, kOpenRead)) return HudsonInfo{};
    return readHudsonInfo(file);
}

bool writeHudsonInfo(File& file, const HudsonInfo& info) { return file.writeFullyAt(&info, sizeof info, 0); }
