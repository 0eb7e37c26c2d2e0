#include "config/auto_export/auto_export.h"

std::vector<std::string> autoExport(const ConfigRecord& cfg, const std::string& systemDir) {
    (void)cfg;
    (void)systemDir;
    return {};
}
