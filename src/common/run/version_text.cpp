/*
 * Builds the version texts from the build constants and the one program kind that setProgramKind
 * stores. The longer texts are put together from the shorter ones, so a change to
 * programIdentifier or versionNumber shows in banners, program id and tear line alike.
 */
#include "common/run/version_text.h"

#include <cstdio>

#include "build_version.h"

namespace {
ProgramKind currentKind = ProgramKind::tosser;

std::string buildDate() {
    char text[16];
    std::snprintf(text, sizeof text, "%04u%02u%02u", kBuildYear, kBuildMonth, kBuildDay);
    return text;
}
}  // namespace

void setProgramKind(ProgramKind kind) { currentKind = kind; }
ProgramKind programKind() { return currentKind; }

std::string programIdentifier() {
    switch (currentKind) {
        case ProgramKind::tools: return "Tolkit-W64";
        case ProgramKind::setup: return "Tolconf-W64";
        case ProgramKind::tosser: break;
    }
    // Stands after the switch so that the tosser's name also serves as the fallback.
    return "Tolvo-W64";
}

std::string versionNumber() {
    return std::to_string(TOLVO_VERSION_MAJOR) + '.' + std::to_string(TOLVO_VERSION_MINOR) + '.' +
           std::to_string(TOLVO_VERSION_PATCH) + '.' + std::to_string(TOLVO_VERSION_TWEAK);
}

std::string buildDateWords() {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[16];
    // The day is padded with a blank, not a zero: day 5 would give "Feb  5 2023". The 11
    // characters and the NUL fit the buffer.
    std::snprintf(text, sizeof text, "%s %2u %04u", kMonths[(kBuildMonth - 1) % 12], kBuildDay, kBuildYear);
    return text;
}

std::string versionLine() {
    const char* program = "TolvoW64";
    switch (currentKind) {
        case ProgramKind::tools: program = "TolkitW64"; break;
        case ProgramKind::setup: program = "TolconfW64"; break;
        case ProgramKind::tosser: break;
    }
    return std::string(program) + " (Tolvo) " + versionNumber();
}

std::string versionShort() { return versionNumber() + "-B" + buildDate(); }

std::string versionLong() { return programIdentifier() + '-' + versionNumber() + "-Beta" + buildDate(); }

std::string programId() { return programIdentifier() + ' ' + versionShort(); }

// Ends in a bare CR, without a line feed.
std::string tearLineText() { return "--- " + programId() + '\r'; }
