/*
 * Walks the command line from its last word back to argv[1] and folds the one-letter switches into
 * a bit mask. Each slash word is taken off argc, which leaves the plain words in front because a
 * switch left of one ends the run at once. Illegal switches are only counted, so all of them are
 * reported before the run ends.
 */
#include "common/run/switch_parser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/text/printable_text.h"

uint32_t parseSwitches(int& argc, char** argv, uint32_t allowed) {
    uint32_t result = 0;
    int errors = 0;
    bool laterPlainWord = false;
    const int count = argc;
    for (int i = count - 1; i >= 1; --i) {
        const char* arg = argv[i];
        if (arg[0] != '/') {
            laterPlainWord = true;
            continue;
        }
        if (laterPlainWord) {
            std::puts("Switches should be last on command line");
            std::fflush(stdout);
            std::exit(kExitConfigError);
        }
        --argc;
        const char letter = arg[1];
        const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
        if (std::strlen(arg) == 2 && isLetter) {
            // Clearing 0x20 folds to upper case: 'c' (0x63) becomes 'C' (0x43), bit 2.
            const int bit = (letter & ~0x20) - 'A';
            if (allowed & (1u << bit)) {
                result |= 1u << bit;
            } else {
                logPrintf(LOG_ALWAYS, "Illegal switch: %s", printableText(arg).c_str());
                ++errors;
            }
        } else {
            std::printf("Illegal switch: %s\n", printableText(arg).c_str());
            std::fflush(stdout);
            ++errors;
        }
    }
    if (errors) fatalExit(kExitConfigError, "Bad parameters");
    return result;
}
