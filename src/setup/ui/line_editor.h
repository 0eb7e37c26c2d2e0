#pragma once
// The one-line field editor with its per-type filters and the checks made on Enter.
#include <cstdint>
#include <string>

#include "setup/ui/ui_context.h"

// Edits text in place (at most size - 1 characters) at (x, y); returns Enter or Esc.
// type is the item type with its flag bits.
uint16_t editLine(UiContext& ui, std::string& text, size_t size, int x, int y, uint16_t type);

enum class CheckOutcome { accept, editAgain, emptied, restored };
// The Enter check of a type on text (which it may rewrite: slashes, final '/'); asks its questions.
CheckOutcome checkOnEnter(UiContext& ui, uint16_t type, std::string& text, size_t size, const std::string& before);
