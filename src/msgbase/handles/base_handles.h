#pragma once
// The three kinds of handle behind openMessageBase; each takes a location of its own kind.
#include <memory>

#include "msgbase/message_base.h"

std::unique_ptr<MessageBase> openJamHandle(const BaseLocation& location, JamBases& bases, const ConfigRecord& config,
                                           BaseStatus& status);
std::unique_ptr<MessageBase> openHudsonHandle(const BaseLocation& location, HudsonBase& hudson, BaseStatus& status);
std::unique_ptr<MessageBase> openMsgDirectoryHandle(const BaseLocation& location, const ConfigRecord& config,
                                                    BaseStatus& status);
