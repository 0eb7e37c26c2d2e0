#include "msgbase/jam/jam_file_rollback.h"

#include "platform/program_exit.h"

JamFileRollback::~JamFileRollback() {
    if (unwindingForExit()) return;  // the next run's recovery cuts back what a killed run would leave
    for (const Mark& mark : marks_)
        if (mark.file->size() != mark.size && !mark.file->truncate(mark.size) && cutBackFailed_) *cutBackFailed_ = true;
}
