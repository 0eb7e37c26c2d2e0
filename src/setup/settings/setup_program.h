#pragma once
// The full-screen setup program: start, the settings menu tree, save. Returns the exit code.
[[nodiscard]] int runSetupProgram(int argc, char** argv);
