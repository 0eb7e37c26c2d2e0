#pragma once
// The three kinds of handle behind openMessageBase; each takes a location of its own kind.
#include <memory>

#include "msgbase/message_base.h"

enum class HandleAccess { readWrite, readOnly };

std::unique_ptr<MessageBase> openJamHandle(const BaseLocation& location, JamBases& bases, HandleAccess access,
                                           BaseStatus& status);
std::unique_ptr<MessageBase> openHudsonHandle(const BaseLocation& location, HudsonBase& hudson, HandleAccess access,
                                              BaseStatus& status);
std::unique_ptr<MessageBase> openMsgDirectoryHandle(const BaseLocation& location, HandleAccess access,
                                                    BaseStatus& status);
