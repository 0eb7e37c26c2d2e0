#include "tosser/dispatch/command_frame.h"

int main(int argc, char** argv) { return tolvoMain(argc, argv); }
