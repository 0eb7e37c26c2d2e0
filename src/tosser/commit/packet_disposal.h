#pragma once
#include <string>

// After a packet has been committed: moved to the inbound backup directory (with "~NN" when the name is taken), or
// deleted when there is none. A failed move leaves it in place as "<name>.backup_failed".
void disposePacket(const std::string& path, const std::string& backupDir);
