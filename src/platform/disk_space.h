#pragma once
#include <cstdint>
#include <string>

// Bytes available to this (unprivileged) caller on the file system of directory; 0 on failure.
uint64_t diskFree(const std::string& directory);
// The same, clamped to 0xFFFFFFFF.
uint32_t diskFree32(const std::string& directory);
