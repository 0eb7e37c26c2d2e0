#pragma once
// Process-wide settings of the Hudson layer and the names of its files.
#include <string>
#include <string_view>

#include "msgbase/hudson/hudson_records.h"
#include "platform/file_handle.h"

struct ConfigRecord;

// The run's configuration (kept by reference for the whole run; callers may change mbOptions bits in memory).
// runStart: the run's start, stamped on the headers it writes.
void hudsonUseConfig(const ConfigRecord& cfg, int64_t runStart);
const ConfigRecord& hudsonConfig();
int64_t hudsonRunStart();

// The tools take the msginfo.bbs lock whatever the sharing mode.
void setHudsonAlwaysLock(bool on);
[[nodiscard]] bool hudsonAlwaysLock();

// The message base directory ('/' terminated, empty for the current directory).
std::string hudsonDirectory();
// Directory + name + ".bbs", or ".tlv" while sharing mode (messageBaseSharing) is on and real is not asked. An existing
// file is found without regard to case, because other programs may have created MSGHDR.BBS.
std::string hudsonFileName(std::string_view name, bool real);

inline constexpr std::string_view kHudsonHeaderName = "msghdr";
inline constexpr std::string_view kHudsonTextName = "msgtxt";
inline constexpr std::string_view kHudsonIndexName = "msgidx";
inline constexpr std::string_view kHudsonToIndexName = "msgtoidx";
inline constexpr std::string_view kHudsonInfoName = "msginfo";

// The HudsonInfo at the start of the file; zeros when it is missing or short.
HudsonInfo readHudsonInfo(File& file);
HudsonInfo readHudsonInfo(const std::string& path);
bool writeHudsonInfo(File& file, const HudsonInfo& info);
