/*
 * Writes the run's console and log lines. configureLog stores the settings in one shared LogState,
 * writeRunHeader opens the log with a banner, and later messages pass a category test before
 * stampedLine adds the time and appendToFile appends them. Run name, start time and version text
 * must be set before writeRunHeader, which builds the banner from them. A header that can't be
 * written sets the mask to 0, which stops the ordinary categories until configureLog sets a new
 * one. AreaMgr lines skip the category test and use a second open file when a log is configured
 * for them.
 */
#include "common/run/logging.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include <sys/stat.h>

#include "common/text/string_printf.h"
#include "platform/clock.h"
#include "platform/file_handle.h"
#include "platform/paths.h"

namespace {

// A log file kept open for the run: a stat of its name per line instead of an open and a close. Each line is
// still one append write, so a crash loses nothing and readers see whole lines between writes; a log removed or
// renamed meanwhile (rotated) is opened anew under its name. Plain descriptors, not File: a run's exit handler
// writes its last lines after the static objects with destructors are gone (the system closes them at the exit).
enum class LogRole { main, areaMgr };

// Device and inode identify the file behind fd, so a stat of the name shows whether it still leads
// to the same file. fd is -1 while closed.
struct OpenLog {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

OpenLog& openLog(LogRole role) {
    static OpenLog logs[2];
    return logs[role == LogRole::main ? 0 : 1];
}

// The exchange marks the log as closed before the close itself, so a failing close can't leave a
// stale descriptor behind.
void closeLog(OpenLog& log) {
    if (log.fd >= 0) static_cast<void>(File(std::exchange(log.fd, -1)).close());
}

struct LogState {
    LogSettings settings;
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
    // A time that can't be converted becomes midnight of 1 January 1970, a Thursday (weekday 4),
    // so the callers need no error path.
    if (!localTime(seconds, tm)) return LogClock{1970, 1, 1, 0, 0, 0, 0, 4};
    return LogClock{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,  tm.tm_hour,
                    tm.tm_min,         tm.tm_sec,     millisecond, tm.tm_wday};
}

LogClock nowClock() {
    const WallTime now = wallTimeNow();
    return clockOf(now.seconds, static_cast<int>(now.milliseconds));
}

// One write per line, appended: other programs may read the log between our writes. A failed write closes the
// file, so that the next line opens it again.
bool appendToFile(const std::string& path, std::string_view data, LogRole role = LogRole::main) {
    if (path.empty()) return false;
    OpenLog& log = openLog(role);
    struct stat named {};
    // A missing name counts as rotated too: the old descriptor is closed and the open below
    // creates the file again.
    if (log.fd >= 0 && (::stat(path.c_str(), &named) != 0 || named.st_dev != log.device || named.st_ino != log.inode))
        closeLog(log);
    if (log.fd < 0) {
        File file;
        struct stat held {};
        if (!file.open(path, kOpenWrite | kOpenAppend | kOpenCreate) || ::fstat(file.fd(), &held) != 0) return false;
        log.device = held.st_dev;
        log.inode = held.st_ino;
        log.fd = file.release();
    }
    // The File only borrows the descriptor for writeFully. It must be released before the scope
    // ends, so that the log stays open for the next line.
    File writer(log.fd);
    const bool written = writer.writeFully(data.data(), data.size());
    static_cast<void>(writer.release());
    if (!written) closeLog(log);
    return written;
}

void closeLogs() {
    closeLog(openLog(LogRole::main));
    closeLog(openLog(LogRole::areaMgr));
}

std::string stampedLine(std::string_view text) {
    std::string line = logLinePrefix(state().settings.logStyle, nowClock());
    line.append(text);
    line.push_back('\n');
    return line;
}

// The date is that of the run's start, not of the writing. The tail is printed with an explicit
// length because a string_view need not end in a NUL.
std::string headerDateText(const char* dashes, std::string_view tail) {
    const LogClock start = clockOf(state().startTime, 0);
    return stringPrintf("\n%s  %s %04d-%02d-%02d, %.*s\n", dashes, kWeekDays[start.weekDay % 7], start.year,
                        start.month, start.day, static_cast<int>(tail.size()), tail.data());
}

const std::string kAsterisks(50, '*');

// A Tools run stays out of the log until its header is written; a Tosser run may log without one.
bool mayWriteLog() { return state().flavour == LogFlavour::Tosser || state().headerWritten; }

}  // namespace

std::string logLinePrefix(unsigned style, const LogClock& c) {
    // Each month takes three letters: month 2 starts at offset 3 and gives "Feb". data() runs on
    // to the following months, so the formats limit it with %.3s.
    const std::string_view month = kMonths.substr(static_cast<size_t>((c.month - 1) % 12) * 3, 3);
    // 2023 gives 123 % 100 = 23.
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

// Starts the logs afresh: the next AreaMgr line counts as the first again, and Tools needs a new
// header. Run name, start time and version text are kept.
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
        // Mask 0 stops the ordinary categories. LOG_ALWAYS lines of a Tosser run still pass the
        // test in logMessageLogged, and an empty file name is then refused by appendToFile.
        settings.logMask = 0;
        return;
    }
    const std::string command = state().runName + switchText(switches);
    std::string header;
    // Styles 1 to 3 stamp the banner like any other line; style 4 and the default begin with a
    // dated line instead, and style 4 puts the command on a stamped line of its own.
    switch (settings.logStyle) {
        case 1: header = stampedLine(kAsterisks) + stampedLine(state().versionText + " - " + command); break;
        case 2: header = stampedLine(state().versionText + " - " + command); break;
        case 3: header = std::string("\n").append(stampedLine(state().versionText + " - " + command)); break;
        case 4: header = headerDateText("------------", state().versionText) + stampedLine(command); break;
        default: header = headerDateText("----------", state().versionText + " - " + command); break;
    }
    if (!appendToFile(settings.logFileName, header)) {
        // Saved at once, since the console output below may change errno.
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
    // Category 0 is for the console alone. A mask holding LOG_ALWAYS logs every other category;
    // otherwise one common bit is enough, e.g. LOG_STATS (0x0040) with a mask of 0x0840.
    if (category != 0 &&
        ((category & LOG_ALWAYS) || (category & settings.logMask) || (settings.logMask & LOG_ALWAYS)) && mayWriteLog())
        return appendToFile(settings.logFileName, stampedLine(text));
    return false;
}

void logMessage(std::string_view text, uint16_t category) { logMessageLogged(text, category); }

// Tests neither the mask nor mayWriteLog; the caller decides whether the line belongs in the log,
// as fatalExit does by its earlier lines.
void logFileLine(std::string_view text) { appendToFile(state().settings.logFileName, stampedLine(text)); }

void logPrintf(uint16_t category, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 bytes is cut, not refused.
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
    // The count goes up with each line, so only the first one after configureLog can open the log.
    // When both names lead to the same file, no second banner is put into it.
    const bool opening = s.areaMgrLines++ == 0 && !samePath(areaLog, s.settings.logFileName);
    if (opening) {
        // Styles 1 to 3 open with the text itself as the first stamped line.
        switch (s.settings.logStyle) {
            case 1: appendToFile(areaLog, stampedLine(kAsterisks) + stampedLine(text), LogRole::areaMgr); return;
            case 2: appendToFile(areaLog, stampedLine(text), LogRole::areaMgr); return;
            case 3: appendToFile(areaLog, std::string("\n").append(stampedLine(text)), LogRole::areaMgr); return;
            default:
                appendToFile(areaLog,
                             headerDateText(s.settings.logStyle == 4 ? "------------" : "----------",
                                            s.versionText + " - AreaMgr"),
                             LogRole::areaMgr);
                // These banners don't hold the text, so it follows below as a stamped line.
                break;
        }
    }
    appendToFile(areaLog, stampedLine(text), LogRole::areaMgr);
}

void logActiveTime() {
    std::fputc('\n', stdout);
    const int64_t ms = monotonicMs();
    if (ms < 0) return;
    const double seconds = static_cast<double>(ms) / 1000.0;
    // Very short runs get a fourth decimal: 5 ms prints as 0.0050, 1234 ms as 1.234.
    const int decimals = seconds < 0.01 ? 4 : 3;
    if (state().runName.empty())
        logPrintf(LOG_STATS, "Active: %.*f sec.", decimals, seconds);
    else
        logPrintf(LOG_STATS, "%s Active: %.*f sec.", state().runName.c_str(), decimals, seconds);
}
