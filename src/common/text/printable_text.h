#pragma once
#include <string>
#include <string_view>

// Text that came from outside (names, tags, subjects, product names) made safe for a terminal and a log:
// control bytes would otherwise act as escape sequences.
std::string printableText(std::string_view text);
