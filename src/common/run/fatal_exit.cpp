/*
 * Ends a run early: the shorter forms build their text and pass it on to the three-argument
 * fatalExit, which prints, logs and then calls endRun.
 */
#include "common/run/fatal_exit.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "common/text/string_printf.h"
#include "platform/paths.h"

std::string fileFailureDetail(std::string_view path, std::string_view reason) {
    return printableText(absolutePath(path)) + ": " + std::string(reason);
}

std::string fileFailureDetail(std::string_view path, int errorNumber) {
    return fileFailureDetail(path, errorNumber != 0 ? std::strerror(errorNumber) : "unknown reason");
}

void fatalExit(int exitCode, std::string_view text) { fatalExit(exitCode, text, {}); }

void fatalExit(int exitCode, std::string_view text, std::string_view detail) {
    bool logged = logMessageLogged(text, LOG_ALWAYS);
    // The call stands left of ||, so the detail is written even when the text already reached the
    // log.
    if (!detail.empty()) logged = logMessageLogged(detail, LOG_ALWAYS) || logged;
    const std::string exiting = stringPrintf("Exiting with errorlevel %u", static_cast<unsigned>(exitCode));
    std::fputs((exiting + "\n").c_str(), stdout);
    std::fflush(stdout);
    // Goes to the file only when a line before it got there, so a log that took neither gets no
    // lone exit line.
    if (logged) logFileLine(exiting);
    endRun(exitCode, ExitKind::fatal);
}

void fatalPrintf(int exitCode, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = vstringPrintf(format, args);
    va_end(args);
    fatalExit(exitCode, text);
}
