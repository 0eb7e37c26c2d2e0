#pragma once
// What a key of the text form takes, in words, for the help window and the manual.
#include <string>

#include "setup/text_config/stored_field.h"

// "true or false", "0 to 9999", "'ZIP', 'ARC'"...; empty for the kinds the help window leaves to
// the item's own editor.
std::string whatFieldTakes(const StoredField& field);
// The same for every kind, for the manual.
std::string whatKeyTakes(const StoredField& field);
