#pragma once
// The Pack Manager: the netmail routing rules of tolvo.pck, listed, inserted, edited and deleted; it reads and
// writes its own file, apart from the configuration.
#include <string>

#include "setup/pack_manager/pack_rule_list.h"
#include "setup/ui/ui_context.h"

enum class PackFileRead { read, missing, shortFile, failed };
// tolvo.pck into the list (what could be read of it).
PackFileRead readPackRules(const std::string& systemDir, PackRuleList& list);
// All 8192 bytes, through a temporary renamed over the file; false when it could not be written.
[[nodiscard]] bool writePackRules(const std::string& systemDir, const PackRuleList& list);

enum class PackSave { nothingSaved, saved, failed };
// The Main menu's "Pack manager". The configuration is never marked changed by it; a tolvo.pck that could not be
// written (said on screen) is failed.
[[nodiscard]] PackSave packManager(UiContext& ui);
