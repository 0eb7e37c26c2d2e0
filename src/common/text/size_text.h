#pragma once
#include <cstdint>
#include <string>

// Byte count for reports: plain below 100 KB, then KB, MB and GB, cut (not rounded).
std::string sizeText(uint64_t bytes);
