/*
 * Holds one process-wide flag, on until a caller changes it.
 */
#include "msgbase/sharing_mode.h"

namespace {
bool sharing = true;
}

bool messageBaseSharing() { return sharing; }

void setMessageBaseSharing(bool on) { sharing = on; }
