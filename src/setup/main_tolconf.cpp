#include "setup/settings/setup_program.h"

int main(int argc, char** argv) { return runSetupProgram(argc, argv); }
