#pragma once
// tolvo.rqj in the system directory: the answer to one AreaMgr or PING request while it is committed. The replies are
// written as temporary messages, the files the answer changes under working names (staged); then this file names
// them all and the change to the request (marked received or deleted) and is synced; then the staged files take
// their names, the replies get their final names and the request is changed; then it goes. A run that finds it
// finishes those steps: a request is answered once, neither twice nor not at all, and its changes go with it.
#include <string_view>

#include "msgbase/msg/msg_file_marks.h"

struct NetmailDirectory;

inline constexpr std::string_view kRequestJournalName = "tolvo.rqj";

// Adds a file that takes its name with the next commit (one staged earlier for the same name is replaced); from
// must be complete. The commit syncs it.
void stageAnswerFile(NetmailDirectory& netmail, std::string from, std::string to);
// Removes the files staged since the last commit.
void discardStagedFiles(NetmailDirectory& netmail);

// Commits the temporary messages written and the files staged since the last commit with the change to the
// request. False when the journal cannot be written: the replies and staged files are then discarded and the
// request stays for the next run.
[[nodiscard]] bool commitRequestAnswer(NetmailDirectory& netmail, const MsgFileMark& request);

// The journal of an answer is still there: its commit was made but not finished.
bool requestAnswerPending(const NetmailDirectory& netmail);

// Finishes the answer a killed run left; before the settings files are read and temporary messages go. False
// when the journal is still there (a step failed; the next run tries again).
bool finishRequestJournal(NetmailDirectory& netmail);
