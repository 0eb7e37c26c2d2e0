#include "common/run/check_directory.h"

#include <cerrno>
#include <cstring>

#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "platform/directory.h"

bool checkDirectory(const std::string& path, std::string_view label) {
    const int error = directoryOpenError(path);
    if (error == 0) return true;
    const std::string shown = printableText(path);
    // A directory that is there but cannot be opened (permissions, a file of that name) says why.
    if (error == ENOENT)
        logPrintf(LOG_ALWAYS, "The %.*s [%s] directory does not exist", static_cast<int>(label.size()), label.data(),
                  shown.c_str());
    else
        logPrintf(LOG_ALWAYS, "The %.*s [%s] directory can't be opened: %s", static_cast<int>(label.size()),
                  label.data(), shown.c_str(), std::strerror(error));
    return false;
}
