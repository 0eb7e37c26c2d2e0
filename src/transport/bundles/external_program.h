#pragma once
// Configured archivers and Pre/Post programs. A command line is split into words at
// blanks and run directly (no shell), so bundle names from other systems can never become
// commands or extra arguments.
#include <string>
#include <string_view>
#include <vector>

// The argument vector of a command line: words split at blanks, "%a", "%f" and "%p"
// replaced inside every word by the archive, file and extra path; when no word holds
// "%a" or "%f" the archive and file path follow as two more arguments. One trailing '/'
// or '\' is removed from filePath and extraPath. Empty when the line has no word.
std::vector<std::string> programArguments(std::string_view commandLine, std::string_view archivePath,
                                          std::string_view filePath, std::string_view extraPath);

// Runs the command line and waits for it; 0 when it exited with status 0, else 1 (logged).
// name is used only in messages. The archive path is made absolute first. workingDirectory,
// when set, is the child's current directory (ours never changes).
[[nodiscard]] int runExternalProgram(std::string_view name, std::string_view commandLine, std::string_view archivePath,
                                     std::string_view filePath, std::string_view extraPath,
                                     const std::string& workingDirectory = {});

struct ProcessStatus;
// The pieces of runExternalProgram, for runs that are started now and waited for later:
// the argument vector with the archive path made absolute (empty, and logged, when the
// line has no word), the "Executing" and "Start" lines, and the "End" line with the
// result (0 when the program exited with status 0, else 1, logged).
std::vector<std::string> externalProgramArguments(std::string_view name, std::string_view commandLine,
                                                  std::string_view archivePath, std::string_view filePath,
                                                  std::string_view extraPath);
void announceExternalProgram(std::string_view name, const std::vector<std::string>& args);
[[nodiscard]] int externalProgramResult(std::string_view name, const ProcessStatus& status);
// The three for a run that is waited for at once.
[[nodiscard]] int runAnnouncedProgram(std::string_view name, const std::vector<std::string>& args,
                                      const std::string& workingDirectory = {});
