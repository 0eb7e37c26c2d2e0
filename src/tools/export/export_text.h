#pragma once
// A stored Hudson text as Export writes it: line ends as LF, kludge lines dropped or shown with "@".
#include <string>
#include <string_view>

enum class ExportKludges { dropped, shown };

std::string exportText(std::string_view stored, ExportKludges kludges);
