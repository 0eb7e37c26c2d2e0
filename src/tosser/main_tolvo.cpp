/*
 * Hands the command line to tolvoMain; runToExitCode turns its outcome into the exit code.
 */
#include "tosser/dispatch/command_frame.h"

#include "platform/program_exit.h"

int main(int argc, char** argv) {
    return runToExitCode([&] { return tolvoMain(argc, argv); });
}
