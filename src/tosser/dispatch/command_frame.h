#pragma once

// The tosser's outer layer: banner, system directory, command dispatch, run end and exit code.
int tolvoMain(int argc, char** argv);
