#pragma once
// The Mgr command: the netmail directory pass with its AreaMgr and PING answers, and the node activity pass.
struct CommandRun;

[[nodiscard]] int mgrCommand(CommandRun& command, int argc, char** argv);
