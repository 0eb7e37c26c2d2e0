#pragma once
#include <cstdint>

// The tools' trailing switches: only an argument of exactly "/X" is one (a longer word beginning with '/' is a
// plain parameter). argc drops by the switches found. A switch before a plain parameter ends the program with
// "Switches should be last on command line", letters not allowed print "Illegal switch: /X" each and then end it;
// both with exit code 4.
uint32_t parseToolSwitches(int& argc, char** argv, uint32_t allowed);
