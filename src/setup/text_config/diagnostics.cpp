/*
 * Formats each error with its position and keeps them in order.
 */
#include "setup/text_config/diagnostics.h"

void Diagnostics::error(unsigned line, const std::string& message) {
    messages_.push_back(fileName_ + ":" + std::to_string(line == 0 ? 1 : line) + ": " + message);
}
