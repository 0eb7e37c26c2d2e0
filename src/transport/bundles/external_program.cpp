/*
 * Turns a configured command line into an argument vector, runs it and reduces the outcome to 0 or
 * 1. Splitting comes before marker replacement, and the vector is handed on as it is, never joined
 * and split again. A run waited for at once passes through announcing, running and judging in that
 * order; a caller that starts the program itself must announce before the start and ask for the
 * result after the end.
 */
#include "transport/bundles/external_program.h"

#include <cstdio>
#include <cstring>

#include "common/run/logging.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "transport/bundles/outbound_paths.h"

namespace {

std::string_view withoutTrailingSeparator(std::string_view path) {
    if (!path.empty() && isPathSeparator(path.back())) path.remove_suffix(1);
    return path;
}

// Replaces the three markers in one pass, so a substituted value is never scanned again.
std::string substitute(std::string_view word, std::string_view archive, std::string_view file, std::string_view extra,
                       bool& namedArchiveOrFile) {
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        // An unknown marker or a '%' at the end of the word is copied as it stands. "%%a" is no
        // escape: the first '%' is copied, then "%a" is replaced.
        if (word[i] == '%' && i + 1 < word.size()) {
            const char c = word[i + 1];
            if (c == 'a' || c == 'f') {
                out += c == 'a' ? archive : file;
                namedArchiveOrFile = true;
                ++i;
                continue;
            }
            // %p leaves the flag alone, so a line with only %p still gets the archive and file
            // path appended.
            if (c == 'p') {
                out += extra;
                ++i;
                continue;
            }
        }
        out += word[i];
    }
    return out;
}

// For the log only: blanks inside an argument are not quoted, so the text cannot be split back
// reliably.
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) {
        if (!text.empty()) text += ' ';
        text += a;
    }
    return text;
}

}  // namespace

std::vector<std::string> programArguments(std::string_view commandLine, std::string_view archivePath,
                                          std::string_view filePath, std::string_view extraPath) {
    filePath = withoutTrailingSeparator(filePath);
    extraPath = withoutTrailingSeparator(extraPath);
    std::vector<std::string> args;
    bool namedArchiveOrFile = false;
    size_t pos = 0;
    while (pos < commandLine.size()) {
        if (commandLine[pos] == ' ') {
            ++pos;
            continue;
        }
        size_t end = commandLine.find(' ', pos);
        if (end == std::string_view::npos) end = commandLine.size();
        // A blank in a path stays inside its argument: "-o%f" with "/in/a b/" gives the single
        // argument "-o/in/a b".
        args.push_back(
            substitute(commandLine.substr(pos, end - pos), archivePath, filePath, extraPath, namedArchiveOrFile));
        pos = end;
    }
    if (!args.empty() && !namedArchiveOrFile) {
        args.emplace_back(archivePath);
        args.emplace_back(filePath);
    }
    return args;
}

void announceExternalProgram(std::string_view name, const std::vector<std::string>& args) {
    logPrintf(LOG_EXEC, "Executing: \"%s\"", joined(args).c_str());
    std::printf("<-- %s Start -->\n", std::string(name).c_str());
    std::fflush(stdout);
}

int externalProgramResult(std::string_view name, const ProcessStatus& status) {
    const std::string nameText(name);
    const double seconds = static_cast<double>(status.elapsedMs) / 1000.0;
    // Short runs get a fourth decimal: 7 ms prints as 0.0070, 12 ms as 0.012.
    std::printf("<-- %s End [%.*f] -->\n", nameText.c_str(), seconds < 0.01 ? 4 : 3, seconds);
    std::fflush(stdout);
    // The kind is tested before the exit status, which counts only for a program that started and
    // ended by itself.
    if (status.kind == ProcessStatus::Kind::SpawnFailed) {
        logPrintf(LOG_ALWAYS, "Cannot execute %s utility: [%d] %s", nameText.c_str(), status.spawnError,
                  std::strerror(status.spawnError));
        return 1;
    }
    if (status.kind == ProcessStatus::Kind::TimedOut) {
        logPrintf(LOG_ALWAYS, "%s utility did not end within its time and was stopped", nameText.c_str());
        return 1;
    }
    if (status.status != 0) {
        logPrintf(LOG_ALWAYS, "Archiving utility for %s method exited with status: %u", nameText.c_str(),
                  static_cast<unsigned>(status.status));
        return 1;
    }
    return 0;
}

std::vector<std::string> externalProgramArguments(std::string_view name, std::string_view commandLine,
                                                  std::string_view archivePath, std::string_view filePath,
                                                  std::string_view extraPath) {
    // A relative archive path would otherwise be looked up in the child's working directory. The
    // file and extra path are passed on unchanged, so they must be valid from there.
    std::vector<std::string> args = programArguments(commandLine, absolutePath(archivePath), filePath, extraPath);
    if (args.empty()) logPrintf(LOG_ALWAYS, "Command for %s not specified!", std::string(name).c_str());
    return args;
}

int runExternalProgram(std::string_view name, std::string_view commandLine, std::string_view archivePath,
                       std::string_view filePath, std::string_view extraPath, const std::string& workingDirectory) {
    const std::vector<std::string> args = externalProgramArguments(name, commandLine, archivePath, filePath, extraPath);
    if (args.empty()) return 1;
    return runAnnouncedProgram(name, args, workingDirectory);
}

int runAnnouncedProgram(std::string_view name, const std::vector<std::string>& args,
                        const std::string& workingDirectory) {
    announceExternalProgram(name, args);
    return externalProgramResult(name, runProgram(args, workingDirectory));
}
