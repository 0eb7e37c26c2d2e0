/*
 * Passes the command line to toolsMain and returns its result.
 */
#include "tools/tools_frame.h"

int main(int argc, char** argv) { return toolsMain(argc, argv); }
