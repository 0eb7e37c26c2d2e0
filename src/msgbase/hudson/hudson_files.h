#pragma once
// The names of the Hudson files and the base information at the start of msginfo.
#include <string>
#include <string_view>

#include "msgbase/hudson/hudson_records.h"
#include "platform/file_handle.h"

class HudsonBase;

// The message base directory ('/' terminated, empty for the current directory).
std::string hudsonDirectory(const HudsonBase& base);
// Where echomail.bbs and netmail.bbs are: where QUICK points, else beside the base.
std::string hudsonListDirectory(const HudsonBase& base);
// The lists of local messages for Scan, u16 record numbers of msghdr.bbs.
inline constexpr std::string_view kHudsonEchomailList = "echomail.bbs";
inline constexpr std::string_view kHudsonNetmailList = "netmail.bbs";
// Which set of files: the ".tlv" files while sharing mode (messageBaseSharing) is on, else the ".bbs" files; or
// the real ".bbs" files whatever the mode.
enum class HudsonFiles { temporaryWhenSharing, real };
// Directory + name + ".bbs", or ".tlv" for temporaryWhenSharing while sharing mode is on. An existing file is found
// without regard to case, because other programs may have created MSGHDR.BBS.
std::string hudsonFileName(const HudsonBase& base, std::string_view name, HudsonFiles files);

inline constexpr std::string_view kHudsonHeaderName = "msghdr";
inline constexpr std::string_view kHudsonTextName = "msgtxt";
inline constexpr std::string_view kHudsonIndexName = "msgidx";
inline constexpr std::string_view kHudsonToIndexName = "msgtoidx";
inline constexpr std::string_view kHudsonInfoName = "msginfo";

// The HudsonInfo at the start of the file; zeros when it is missing or short.
HudsonInfo readHudsonInfo(File& file);
HudsonInfo readHudsonInfo(const std::string& path);
[[nodiscard]] bool writeHudsonInfo(File& file, const HudsonInfo& info);
