#pragma once
// The area editor on the netmail board of one AKA: the board's fields of tolvo.cfg's netmail
// board table copied into a blank area record, edited, and copied back, field by field as the
// tables place them in both.
#include <functional>

#include "config/config_record.h"
#include "setup/ui/board_select.h"
#include "setup/ui/ui_context.h"

// True when the board's settings changed.
[[nodiscard]] bool editNetmailBoard(UiContext& ui, ConfigRecord& cfg, int aka, std::function<UsedBoards()> usedBoards);

enum class BoardCopy { toRecord, toConfig };
// The fields the netmail board table has for aka, between cfg and an area record.
void copyNetmailBoard(ConfigRecord& cfg, int aka, std::span<uint8_t> record, BoardCopy direction);
