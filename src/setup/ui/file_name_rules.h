#pragma once
// Names a file dialog refuses: the Windows device names, the system's own files (by name and
// by identity, so a link to tolvo.cfg is refused too) and anything that is no plain file.
#include <optional>
#include <string>
#include <string_view>

#include "setup/ui/dialogs.h"
// The message for a refused name, none when it may be used.
[[nodiscard]] std::optional<std::string> fileNameRefusal(std::string_view name, std::string_view systemDirectory,
                                                         FileNamePurpose use);
