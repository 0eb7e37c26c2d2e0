#pragma once

// The tosser's outer layer: banner, system directory, command dispatch, run end and exit code.
[[nodiscard]] int tolvoMain(int argc, char** argv);
