#pragma once
// tolvo.pkj in the system directory: what one packing step has committed. Packets are written under working names
// (".pkw" while filled, ".pkc" when complete); then this file is written whole and synced, which is the commit;
// then the packets get their ".QQQ" names and the messages are marked sent or deleted; then it is removed. A run
// that finds it finishes those steps, so a killed Pack neither loses a netmail nor sends it twice.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/msg/msg_file_marks.h"

inline constexpr std::string_view kPackJournalName = "tolvo.pkj";
inline constexpr std::string_view kPackWorkingExtension = ".pkw";
inline constexpr std::string_view kPackClosedExtension = ".pkc";

struct PackJournal {
    std::vector<std::string> packets;   // complete packets under their ".pkc" names
    std::vector<MsgFileMark> messages;  // Sent added, or deleted (Kill/sent)
};

std::string encodePackJournal(const PackJournal& journal);
// False when the text is not a whole journal.
[[nodiscard]] bool decodePackJournal(std::string_view text, PackJournal& journal);

// The packet's name once committed: the same with ".QQQ".
std::string committedPacketName(std::string_view closedPath);
