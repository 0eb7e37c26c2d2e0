#pragma once
// tolvo.rqj in the system directory: the answer to one AreaMgr or PING request while it is committed. The replies are
// written as temporary messages; then this file names them and the change to the request (marked received or
// deleted) and is synced; then the request is changed and the replies get their final names; then it goes. A run
// that finds it finishes those steps: a request is answered once, neither twice nor not at all.
#include <string_view>

#include "msgbase/msg/msg_file_marks.h"

struct NetmailDirectory;

inline constexpr std::string_view kRequestJournalName = "tolvo.rqj";

// Commits the temporary messages written since the last commit with the change to the request. False when the
// journal cannot be written: the replies are then discarded and the request stays for the next run.
[[nodiscard]] bool commitRequestAnswer(NetmailDirectory& netmail, const MsgFileMark& request);

// Finishes the answer a killed run left; at the start of the netmail scan, before temporary messages go.
void finishRequestJournal(NetmailDirectory& netmail);
