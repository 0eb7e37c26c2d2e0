#include "common/run/logging.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/stat.h>

#include "common/text/string_printf.h"
#include "platform/clock.h"
#include "platform/file_handle.h"
#include "platform/paths.h"

namespace {

// A log file kept open for the run: a stat of its name per line instead of an open and a close. Each line is
// still one append write, so a crash loses nothing and readers see whole lines between writes; a log removed or
// renamed meanwhile (rotated) is opened anew under its name.
struct OpenLog {
    std::string path;
    File file;
    dev_t device = 0;
    ino_t inode = 0;
};

struct LogState {
    LogSettings settings;
    OpenLog mainLog;
    OpenLog areaMgrLog;
    LogFlavour flavour = LogFlavour::Tosser;
    std::string runName;
    std::string versionText;
    int64_t startTime = 0;
    bool headerWritten = false;
    int areaMgrLines = 0;
};

LogState& state() {
    static LogState s;
    return s;
}

constexpr const char* kWeekDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";

LogClock clockOf(int64_t seconds, int millisecond) {
    std::tm tm{};
    if (!localTime(seconds, tm)) return LogClock{1970, 1, 1, 0, 0, 0, 0, 4};
    return LogClock{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,  tm.tm_hour,
                    tm.tm_min,         tm.tm_sec,     millisecond, tm.tm_wday};
}

LogClock nowClock() {
    const WallTime now = wallTimeNow();
    return clockOf(now.seconds, static_cast<int>(now.milliseconds));
}

OpenLog& openLogFor(const std::string& path) {
    LogState& s = state();
    if (s.mainLog.path == path) return s.mainLog;
    if (s.areaMgrLog.path == path || !s.mainLog.path.empty()) return s.areaMgrLog;
    return s.mainLog;
}

// One write per line, appended: other programs may read the log between our writes. A failed write closes the
// file, so that the next line opens it again.
bool appendToFile(const std::string& path, std::string_view data) {
    if (path.empty()) return false;
    OpenLog& log = openLogFor(path);
    struct stat named {};
    const bool same = log.path == path && log.file.isOpen() && ::stat(path.c_str(), &named) == 0 &&
                      named.st_dev == log.device && named.st_ino == log.inode;
    if (!same) {
        log.path = path;
        struct stat held {};
        if (!log.file.open(path, kOpenWrite | kOpenAppend | kOpenCreate)) return false;
        if (::fstat(log.file.fd(), &held) != 0) {
            static_cast<void>(log.file.close());
            return false;
        }
        log.device = held.st_dev;
        log.inode = held.st_ino;
    }
    if (log.file.writeFully(data.data(), data.size())) return true;
    static_cast<void>(log.file.close());
    return false;
}

void closeLogs() {
    static_cast<void>(state().mainLog.file.close());
    static_cast<void>(state().areaMgrLog.file.close());
    state().mainLog.path.clear();
    state().areaMgrLog.path.clear();
}

std::string stampedLine(std::string_view text) {
    std::string line = logLinePrefix(state().settings.logStyle, nowClock());
    line.append(text);
    line.push_back('\n');
    return line;
}

std::string headerDateText(const char* dashes, std::string_view tail) {
    const LogClock start = clockOf(state().startTime, 0);
    return stringPrintf("\n%s  %s %04d-%02d-%02d, %.*s\n", dashes, kWeekDays[start.weekDay % 7], start.year,
                        start.month, start.day, static_cast<int>(tail.size()), tail.data());
}

const std::string kAsterisks(50, '*');

bool mayWriteLog() { return state().flavour == LogFlavour::Tosser || state().headerWritten; }

}  // namespace

std::string logLinePrefix(unsigned style, const LogClock& c) {
    const std::string_view month = kMonths.substr(static_cast<size_t>((c.month - 1) % 12) * 3, 3);
    const int year2 = (c.year - 1900) % 100;
    switch (style) {
        case 1: return stringPrintf("%02d-%.3s-%02d %02d:%02d  ", c.day, month.data(), year2, c.hour, c.minute);
        case 2: return stringPrintf("%02d/%02d/%02d %02d:%02d  ", c.month, c.day, year2, c.hour, c.minute);
        case 3:
            return stringPrintf("> %02d %.3s %02d %02d:%02d:%02d TOLVO  ", c.day, month.data(), year2, c.hour, c.minute,
                                c.second);
        case 4: return stringPrintf("%02d:%02d:%02d.%03d  ", c.hour, c.minute, c.second, c.millisecond);
        default: return stringPrintf("  %2d:%02d:%02d  ", c.hour, c.minute, c.second);
    }
}

void configureLog(const LogSettings& settings, LogFlavour flavour) {
    closeLogs();
    state().settings = settings;
    state().flavour = flavour;
    state().headerWritten = false;
    state().areaMgrLines = 0;
}

void setRunName(std::string_view name) { state().runName = name; }
const std::string& runName() { return state().runName; }
void setRunStartTime(int64_t startTime) { state().startTime = startTime; }
void setLogVersionText(std::string_view text) { state().versionText = text; }

std::string switchText(uint32_t switches) {
    std::string text;
    for (int bit = 0; bit < 26; ++bit) {
        if (switches & (1u << bit)) {
            text += " /";
            text.push_back(static_cast<char>('A' + bit));
        }
    }
    return text;
}

void writeRunHeader(uint32_t switches) {
    LogSettings& settings = state().settings;
    if (settings.logFileName.empty() || settings.logMask == 0) {
        settings.logMask = 0;
        return;
    }
    const std::string command = state().runName + switchText(switches);
    std::string header;
    switch (settings.logStyle) {
        case 1: header = stampedLine(kAsterisks) + stampedLine(state().versionText + " - " + command); break;
        case 2: header = stampedLine(state().versionText + " - " + command); break;
        case 3: header = std::string("\n").append(stampedLine(state().versionText + " - " + command)); break;
        case 4: header = headerDateText("------------", state().versionText) + stampedLine(command); break;
        default: header = headerDateText("----------", state().versionText + " - " + command); break;
    }
    if (!appendToFile(settings.logFileName, header)) {
        const int error = errno;
        std::fputs("WARNING: Can't open log file\n", stdout);
        std::printf("%s: %s\n", absolutePath(settings.logFileName).c_str(), std::strerror(error));
        std::fflush(stdout);
        settings.logMask = 0;
        return;
    }
    state().headerWritten = true;
}

bool logMessageLogged(std::string_view text, uint16_t category) {
    const LogSettings& settings = state().settings;
    if (!(category & LOG_NOSCREEN)) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    if (category != 0 &&
        ((category & LOG_ALWAYS) || (category & settings.logMask) || (settings.logMask & LOG_ALWAYS)) && mayWriteLog())
        return appendToFile(settings.logFileName, stampedLine(text));
    return false;
}

void logMessage(std::string_view text, uint16_t category) { logMessageLogged(text, category); }

void logFileLine(std::string_view text) { appendToFile(state().settings.logFileName, stampedLine(text)); }

void logPrintf(uint16_t category, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    logMessage(buffer, category);
}

void logAreaMgr(std::string_view text) {
    LogState& s = state();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    const std::string& areaLog = s.settings.areaMgrLogName;
    if (areaLog.empty()) {
        appendToFile(s.settings.logFileName, stampedLine(text));
        return;
    }
    const bool opening = s.areaMgrLines++ == 0 && !samePath(areaLog, s.settings.logFileName);
    if (opening) {
        // Styles 1 to 3 open with the text itself as the first stamped line.
        switch (s.settings.logStyle) {
            case 1: appendToFile(areaLog, stampedLine(kAsterisks) + stampedLine(text)); return;
            case 2: appendToFile(areaLog, stampedLine(text)); return;
            case 3: appendToFile(areaLog, std::string("\n").append(stampedLine(text))); return;
            default:
                appendToFile(areaLog, headerDateText(s.settings.logStyle == 4 ? "------------" : "----------",
                                                     s.versionText + " - AreaMgr"));
                break;
        }
    }
    appendToFile(areaLog, stampedLine(text));
}

void logActiveTime() {
    std::fputc('\n', stdout);
    const int64_t ms = monotonicMs();
    if (ms < 0) return;
    const double seconds = static_cast<double>(ms) / 1000.0;
    const int decimals = seconds < 0.01 ? 4 : 3;
    if (state().runName.empty())
        logPrintf(LOG_STATS, "Active: %.*f sec.", decimals, seconds);
    else
        logPrintf(LOG_STATS, "%s Active: %.*f sec.", state().runName.c_str(), decimals, seconds);
}
