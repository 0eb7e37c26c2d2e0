/*
 * Changes unit at 100 of the next one: 102399 stays "102399", 102400 becomes "100KB".
 */
#include "common/text/size_text.h"

std::string sizeText(uint64_t bytes) {
    if (bytes < 102400) return std::to_string(bytes);
    if (bytes < 104857600) return std::to_string(bytes >> 10) + "KB";
    if (bytes < 107374182400) return std::to_string(bytes >> 20) + "MB";
    return std::to_string(bytes >> 30) + "GB";
}
