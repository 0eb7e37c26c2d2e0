#include "config/auto_export/bbs_area_files.h"

void writeBbsAreaFiles(const ExportInput& in, const std::vector<size_t>& folderOrder) {
    (void)folderOrder;
    in.problem("The BBS area file is not written by this version");
}
