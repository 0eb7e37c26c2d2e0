#pragma once
// The Message-ID of a mail that carries files.
#include <span>
#include <string>
#include <string_view>

#include "common/address/ftn_address.h"

// "<16 hex digits@p.f.n.z.ftn>": the right side is the system's FTN address ("p" only for a point), the left a hash
// of mailKey (what names the mail: a netmail's MSGID, or nothing for flow-file lines) and of each file's name and
// identity (inode, change time, size). A retry of the same files gets the same id, a new bundle under an old name
// another one; no path or name leaves the system.
std::string smtpMessageId(const FtnAddress& system, std::string_view mailKey, std::span<const std::string> files);
