/*
 * Picks the system directory by trying sources in a fixed order and records why a better one was
 * passed over. TOLVO wins if it names a directory that opens and fits; otherwise the first usable
 * program location is tested for tolvo.cfg, and no later one is tried when that test fails.
 * systemDirRefusal turns a result with source None into the message for the user.
 */
#include "platform/system_dir.h"

#include "platform/directory.h"
#include "platform/paths.h"

#include <unistd.h>
#include <cstdlib>
#include <vector>

namespace {

std::string ownProgramPath() {
    std::vector<char> buffer(4096);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long path without an error, so a result that fills the buffer may be
    // incomplete and counts as unknown.
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
    return std::string(buffer.data(), static_cast<size_t>(n));
}

bool fits(const std::string& dir) { return dir.size() <= kSystemDirMax; }

bool holdsConfig(const std::string& dir) { return findExisting(dir, "tolvo.cfg").has_value(); }

}  // namespace

SystemDirectory findSystemDirectory(const char* argv0) {
    SystemDirectory result;
    auto noteProblem = [&](SystemDirProblem problem, const std::string& value) {
        // The first problem stays: a bad TOLVO is not replaced by a later ProgramDirTooLong.
        if (result.problem == SystemDirProblem::None) {
            result.problem = problem;
            result.rejected = value;
        }
    };
    auto choose = [&](std::string dir, SystemDirSource source) {
        result.path = std::move(dir);
        result.source = source;
        // Recorded, not required: a directory without write access is still chosen.
        result.writable = access(result.path.c_str(), W_OK) == 0;
        return result;
    };

    if (const char* tolvo = std::getenv("TOLVO"); tolvo && *tolvo) {
        std::string dir = tolvo;
        // Added before the length check, so a value of 335 characters without its '/' becomes 336
        // and is too long.
        if (dir.back() != '/') dir += '/';
        if (!directoryExists(dir))
            noteProblem(SystemDirProblem::TolvoNotDirectory, tolvo);
        else if (!fits(dir))
            noteProblem(SystemDirProblem::TolvoTooLong, dir);
        else
            return choose(std::move(dir), SystemDirSource::Environment);
    }
    // The first place found for the program stands or falls by its tolvo.cfg.
    auto placeOf = [&](std::string dir, SystemDirSource source) {
        if (holdsConfig(dir)) return choose(std::move(dir), source);
        result.source = SystemDirSource::None;
        result.lookedIn = std::move(dir);
        return result;
    };
    if (std::string own = ownProgramPath(); !own.empty()) {
        std::string dir(directoryPart(own));
        if (fits(dir)) return placeOf(std::move(dir), SystemDirSource::ProgramFile);
        noteProblem(SystemDirProblem::ProgramDirTooLong, dir);
    }
    if (argv0) {
        std::string dir(directoryPart(argv0));
        if (!dir.empty() && fits(dir)) return placeOf(std::move(dir), SystemDirSource::ArgumentPath);
    }
    return placeOf("./", SystemDirSource::CurrentDirectory);
}

std::string systemDirRefusal(const SystemDirectory& dir) {
    if (dir.source != SystemDirSource::None) return {};
    std::string why;
    switch (dir.problem) {
        case SystemDirProblem::TolvoNotDirectory: why = "TOLVO=" + dir.rejected + " is not a directory"; break;
        case SystemDirProblem::TolvoTooLong:
            why = "TOLVO=" + dir.rejected + " is longer than " + std::to_string(kSystemDirMax) + " characters";
            break;
        case SystemDirProblem::None:
        // ProgramDirTooLong can stand here only when TOLVO was unset or empty, because an earlier
        // TOLVO problem would have been kept.
        case SystemDirProblem::ProgramDirTooLong: why = "TOLVO is not set"; break;
    }
    return "TOLVO must name the system directory: " + why + ", and " + dir.lookedIn + " holds no tolvo.cfg";
}
