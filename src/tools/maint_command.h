#pragma once
struct ToolsRun;

// Maint: the Hudson base, then the JAM bases, with the switches of the command line.
[[nodiscard]] int maintCommand(ToolsRun& tools, int argc, char** argv);
