/*
 * Builds the identifier and version texts from one process-wide program kind and the build
 * constants. Longer texts are put together from the shorter ones, and the kind is read anew at
 * each call, so it has to be set before the first text is made.
 */
#include "common/run/version_text.h"

#include <cstdio>

#include "build_version.h"

namespace {
ProgramKind currentKind = ProgramKind::tosser;

// The padding keeps month and day at two digits: 2023, 2, 16 gives "20230216".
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
    return "Tolvo-W64";
}

std::string versionNumber() {
    return std::to_string(TOLVO_VERSION_MAJOR) + '.' + std::to_string(TOLVO_VERSION_MINOR) + '.' +
           std::to_string(TOLVO_VERSION_PATCH) + '.' + std::to_string(TOLVO_VERSION_TWEAK);
}

std::string versionShort() { return versionNumber() + "-B" + buildDate(); }

std::string versionLong() { return programIdentifier() + '-' + versionNumber() + "-Beta" + buildDate(); }

std::string programId() { return programIdentifier() + ' ' + versionShort(); }

std::string tearLineText() { return "--- " + programId() + '\r'; }
