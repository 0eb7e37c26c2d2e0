#pragma once
#include "config/auto_export/export_input.h"

// The editor's AREADEF lines. Areas.GLD takes the paths as stored and ends its lines in CR LF; the GoldED+ list
// of a Linux editor takes them as full paths, names the Hudson directory and ends its lines in LF.
enum class AreadefStyle { areasGld, goldedPlus };
std::string areadefText(const ExportInput& in, AreadefStyle style);

// A description as an AREADEF line can hold it: no control bytes, no quote that would end it early.
std::string quotableText(std::string_view text);
