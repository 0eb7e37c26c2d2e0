#include "tosser/scan/scan_shared.h"

#include <cstdio>

void printScanResult(unsigned count) {
    std::fputs(count > 0 ? "\r                        " : "\rNo new outgoing messages\n", stdout);
    std::fflush(stdout);
}
