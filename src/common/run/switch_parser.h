#pragma once
#include <cstdint>

// Bit n stands for the switch letter 'A' + n.
constexpr uint32_t switchBit(char letter) { return 1u << (letter - 'A'); }

// The two programs read their switches alike and differ in these points only.
enum class SwitchRules {
    // TolvoW64: every argument beginning with '/' is a switch; a letter not allowed is logged, anything else that
    // is no letter switch printed; errors end the program with "Bad parameters".
    tosser,
    // TolkitW64: only an argument of exactly "/X" is a switch (a longer word beginning with '/' is a plain
    // parameter); every illegal one is printed, not logged; errors end the program without further message.
    tools,
};

// Parses the trailing "/X" switches of a command line. argc is reduced by the switches found, so the caller sees
// only its plain parameters. A switch before a plain parameter ends the program with "Switches should be last on
// command line"; illegal switches print "Illegal switch: /X" each and then end it; both with exit code 4.
uint32_t parseSwitches(int& argc, char** argv, uint32_t allowed, SwitchRules rules = SwitchRules::tosser);
