#pragma once
// The standard dialogs: message, yes/no question, letter choice, file name, text, node number.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/address/ftn_address.h"
#include "setup/ui/ui_context.h"

// Any key closes it. The text is cut at its first line end and to 76 characters.
void messageBox(UiContext& ui, std::string_view text);
// 'Y', 'N', or 27 for Esc; the default when the window cannot be opened.
int askYesNo(UiContext& ui, std::string_view question, char defaultAnswer);
// The first key (upper-cased) that is one of letters, 0 for Esc or when no window opens.
char askChoice(UiContext& ui, std::string_view question, std::string_view letters);

enum class FileNamePurpose { destination, source };
// Empty when refused or left with Esc.
std::string askFileName(UiContext& ui, std::string_view title, FileNamePurpose purpose);
// Esc gives an empty text.
std::string askText(UiContext& ui, std::string_view title, std::string_view initial);
// A 24-character node number field; none on Esc or a refused number.
[[nodiscard]] std::optional<FtnAddress> askNodeNumber(UiContext& ui, std::string_view title, int aka);
// "Working..." in the help line while a long operation runs.
void showWorking(UiContext& ui);
// The help line (row 24) with a text.
void showHelpLine(UiContext& ui, std::string_view text);
