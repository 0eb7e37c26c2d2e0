#pragma once
// Delete, Undelete and Move: one board's messages, through the Hudson maintenance pass (Delete of a JAM area
// through the JAM maintenance).
struct ToolsRun;

int deleteCommand(ToolsRun& tools, int argc, char** argv);
int undeleteCommand(ToolsRun& tools, int argc, char** argv);
int moveCommand(ToolsRun& tools, int argc, char** argv);
