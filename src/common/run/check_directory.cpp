/*
 * Tests a configured directory and logs its label and path when missing.
 */
#include "common/run/check_directory.h"

#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "platform/directory.h"

bool checkDirectory(const std::string& path, std::string_view label) {
    if (directoryExists(path)) return true;
    // A string_view need not end in NUL, so its length is passed.
    logPrintf(LOG_ALWAYS, "The %.*s [%s] directory does not exist", static_cast<int>(label.size()), label.data(),
              printableText(path).c_str());
    return false;
}
