/*
 * Walks the arguments from last to first and collects the switches as bits, A being bit 0. Going
 * backwards, a single flag is enough to notice a switch that stands before a plain parameter.
 */
#include "tools/tool_switches.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/run/exit_codes.h"
#include "common/text/printable_text.h"

uint32_t parseToolSwitches(int& argc, char** argv, uint32_t allowed) {
    uint32_t result = 0;
    int errors = 0;
    bool laterPlain = false;
    const int count = argc;
    for (int i = count - 1; i >= 1; --i) {
        const char* arg = argv[i];
        if (arg[0] != '/' || std::strlen(arg) != 2) {
            laterPlain = true;
            continue;
        }
        if (laterPlain) {
            std::puts("Switches should be last on command line");
            std::fflush(stdout);
            std::exit(kExitConfigError);
        }
        --argc;
        // Clearing bit 0x20 folds lower case to upper: 'q' (0x71) becomes 'Q' (0x51), which sets
        // bit 16.
        const char letter = static_cast<char>(arg[1] & ~0x20);
        if (letter >= 'A' && letter <= 'Z' && (allowed & (1u << (letter - 'A')))) {
            result |= 1u << (letter - 'A');
        } else {
            std::printf("Illegal switch: %s\n", printableText(arg).c_str());
            ++errors;
        }
    }
    std::fflush(stdout);
    if (errors) std::exit(kExitConfigError);
    return result;
}
