#pragma once
// The message record a tools command composes in, with the text room of "Max message size (kb)".
#include <memory>

struct ConfigRecord;
struct MessageRecord;

// Ends the run with "Not enough memory available" (exit code 2) when it cannot be had.
std::unique_ptr<MessageRecord> newToolsMessage(const ConfigRecord& cfg);
