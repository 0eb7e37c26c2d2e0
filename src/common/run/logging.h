#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/run/log_categories.h"

// What the run's log needs from the configuration.
struct LogSettings {
    std::string logFileName;  // empty: no log file
    unsigned logStyle = 0;    // 0 FrontDoor, 1 QuickBBS, 2 D'Bridge, 3 Binkley, 4 Tolvo (W32)
    uint16_t logMask = 0;
    std::string areaMgrLogName;  // empty: AreaMgr lines go to the main log
};

enum class LogFlavour {
    Tosser,  // fatal exits save the duplicate database
    Tools,   // lines only after its own run header; fatal exits clean the Hudson work files
};

void configureLog(const LogSettings& settings, LogFlavour flavour = LogFlavour::Tosser);
void setRunName(std::string_view name);
const std::string& runName();
// The run's start (seconds since 1970); the headers show its local date.
void setRunStartTime(int64_t startTime);
// Program identifier text of the banners and headers (versionLong).
void setLogVersionText(std::string_view text);

// Letters of the given switch bits as " /A /B", in letter order.
std::string switchText(uint32_t switches);

void writeRunHeader(uint32_t switches);
// The line goes to the console (unless LOG_NOSCREEN) and, when its category is logged, to the log file. A run
// that must end goes through fatalExit (common/fatal_exit.h) instead.
void logMessage(std::string_view text, uint16_t category);
void logPrintf(uint16_t category, const char* format, ...) __attribute__((format(printf, 2, 3)));
// As logMessage; true when the line went into the log file.
bool logMessageLogged(std::string_view text, uint16_t category);
// A stamped line in the log file alone.
void logFileLine(std::string_view text);
void logAreaMgr(std::string_view text);
void logActiveTime();

// The line prefix of a log style for a local time; exposed for tests.
struct LogClock {
    int year, month, day, hour, minute, second, millisecond, weekDay;
};
std::string logLinePrefix(unsigned style, const LogClock& clock);
