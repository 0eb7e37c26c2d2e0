/*
 * Closes the progress display of a scan, returning to the start of the line on a terminal and
 * writing plain text elsewhere.
 */
#include "tosser/scan/scan_shared.h"

#include <cstdio>

#include "common/run/console_progress.h"

void printScanResult(unsigned count) {
    if (ConsoleProgress().kind() == ConsoleKind::terminal)
        std::fputs(count > 0 ? "\r                        " : "\rNo new outgoing messages\n", stdout);
    else if (count == 0)
        std::fputs("No new outgoing messages\n", stdout);
    std::fflush(stdout);
}
