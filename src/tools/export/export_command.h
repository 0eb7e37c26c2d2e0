#pragma once
struct ToolsRun;

// Export: every message of one Hudson board into a text file.
int exportCommand(ToolsRun& tools, int argc, char** argv);
