/*
 * Turns a 48-byte configuration field into text, then a directory.
 */
#include "config/run_context.h"

#include "common/text/field_text.h"
#include "config/directory_setting.h"

std::string RunContext::directory(const char (&field)[48]) const { return directorySetting(fieldText(field)); }
