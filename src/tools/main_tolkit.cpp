/*
 * Passes the command line to toolsMain() through runToExitCode(), whose value becomes the exit
 * code.
 */
#include "tools/tools_frame.h"

#include "platform/program_exit.h"

int main(int argc, char** argv) {
    return runToExitCode([&] { return toolsMain(argc, argv); });
}
