/*
 * Converts directory texts to one form with '/', using the same function for reading and storing.
 */
#include "config/directory_setting.h"

#include <algorithm>

#include "common/text/field_text.h"

std::string directorySetting(std::string_view stored) {
    std::string dir(stored);
    std::replace(dir.begin(), dir.end(), '\\', '/');
    // "C:\MAIL" ends up as "C:/MAIL/". The empty test also keeps back() off an empty string.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

bool setDirectorySetting(char (&field)[48], std::string_view path) {
    return setFieldText(field, directorySetting(path));
}
