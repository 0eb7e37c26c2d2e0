/*
 * Reads the switches from the end of the command line into a bit mask and ends the program when
 * one is misplaced or illegal.
 */
#include "common/run/switch_parser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/text/printable_text.h"

namespace {

bool isSwitch(const char* arg, SwitchRules rules) {
    return arg[0] == '/' && (rules == SwitchRules::tosser || std::strlen(arg) == 2);
}

void printIllegal(const char* arg, SwitchRules rules) {
    std::printf("Illegal switch: %s\n", printableText(arg).c_str());
    if (rules == SwitchRules::tosser) std::fflush(stdout);
}

}  // namespace

uint32_t parseSwitches(int& argc, char** argv, uint32_t allowed, SwitchRules rules) {
    uint32_t result = 0;
    int errors = 0;
    bool laterPlainWord = false;
    const int count = argc;
    // Going backwards, a switch met after a plain word must stand before it. In an accepted line
    // the switches are therefore all at the end, and lowering argc cuts off exactly them.
    for (int i = count - 1; i >= 1; --i) {
        const char* arg = argv[i];
        if (!isSwitch(arg, rules)) {
            laterPlainWord = true;
            continue;
        }
        if (laterPlainWord) {
            std::puts("Switches should be last on command line");
            std::fflush(stdout);
            endRun(kExitConfigError);
        }
        --argc;
        const char letter = arg[1];
        const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
        if (std::strlen(arg) == 2 && isLetter) {
            // Clearing bit 0x20 folds to upper case: 'c' (0x63) becomes 'C' (0x43), bit 2.
            const int bit = (letter & ~0x20) - 'A';
            if (allowed & (1u << bit)) {
                result |= 1u << bit;
            } else {
                if (rules == SwitchRules::tosser)
                    logPrintf(LOG_ALWAYS, "Illegal switch: %s", printableText(arg).c_str());
                else
                    printIllegal(arg, rules);
                ++errors;
            }
        } else {
            printIllegal(arg, rules);
            ++errors;
        }
    }
    // Errors are only counted in the loop, so all illegal switches are reported before the program
    // ends. Tools flushes here because printIllegal doesn't do it for these rules.
    if (rules == SwitchRules::tools) {
        std::fflush(stdout);
        if (errors) endRun(kExitConfigError);
    }
    if (errors) fatalExit(kExitConfigError, "Bad parameters");
    return result;
}
