#pragma once
#include <cstdarg>
#include <string>

// printf into a std::string of whatever length the output needs.
std::string stringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void appendPrintf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string vstringPrintf(const char* format, va_list args);
