/*
 * Formats in two passes, one to measure the output and one to write it into a string grown to fit.
 */
#include "common/text/string_printf.h"

#include <cstdarg>
#include <cstdio>

namespace {

void appendFormatted(std::string& out, const char* format, va_list args) {
    va_list copy;
    // vsnprintf uses up the list it is given, so measuring works on a copy and args stays fresh
    // for the second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return;
    const size_t at = out.size();
    // The extra byte takes the terminating NUL, which the last resize drops again.
    out.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, args);
    out.resize(at + static_cast<size_t>(n));
}

}  // namespace

std::string stringPrintf(const char* format, ...) {
    std::string out;
    va_list args;
    va_start(args, format);
    appendFormatted(out, format, args);
    va_end(args);
    return out;
}

void appendPrintf(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendFormatted(out, format, args);
    va_end(args);
}

std::string vstringPrintf(const char* format, va_list args) {
    std::string out;
    appendFormatted(out, format, args);
    return out;
}
