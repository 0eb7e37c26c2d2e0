#pragma once
// The commit of one packing step and the roll-forward of one a killed run left: see pack_journal.h.
#include <string>
#include <vector>

#include "tosser/pack/pack_journal.h"

struct NetmailDirectory;
struct RunContext;

std::string packJournalPath(const RunContext& run);

enum class PackStepCommit {
    done,           // committed, the packets have their ".QQQ" names, the journal is gone
    notCommitted,   // the journal could not be written: the packets are removed, the messages stay as they were
    leftToNextRun,  // committed, but a packet kept its closed name: the journal stays for the next run, which must
                    // find it as it is, so this run packs no further step
};

// Syncs the closed packets, writes the journal (the commit), gives the packets their ".QQQ" names and marks or
// deletes the messages, then removes the journal.
[[nodiscard]] PackStepCommit commitPackStep(NetmailDirectory& netmail, const PackJournal& journal);

// Finishes a commit a killed run left and removes packets that no commit covers. Ends the program (exit code 1)
// when that fails, leaving the journal for the next try.
void recoverPackJournal(NetmailDirectory& netmail);
