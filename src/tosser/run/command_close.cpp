/*
 * Saves the node data and then the duplicate keys, trying the second even when the first has
 * failed.
 */
#include "tosser/run/command_close.h"

#include "tosser/dupe/dupe_database.h"
#include "tosser/nodes/node_activity.h"
#include "tosser/run/command_run.h"

CommandClosed closeCommand(CommandRun& command) {
    CommandClosed closed;
    closed.nodesSaved = saveNodes(command.nodes, command.netmail);
    closed.dupesSaved = dupSave(command.dupes);
    return closed;
}
