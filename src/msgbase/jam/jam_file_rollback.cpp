#include "msgbase/jam/jam_file_rollback.h"

JamFileRollback::~JamFileRollback() {
    for (const Mark& mark : marks_)
        if (mark.file->size() != mark.size && !mark.file->truncate(mark.size) && cutBackFailed_) *cutBackFailed_ = true;
}
