#pragma once
struct ToolsRun;

// Maint: the JAM bases (the Hudson part is not built yet) with the switches of the command line.
[[nodiscard]] int maintCommand(ToolsRun& tools, int argc, char** argv);
