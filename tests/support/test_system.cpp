/*
 * Lays out a complete system in a directory and runs the built programs on it as child processes.
 * The constructor makes the directories and fills config in memory; writeConfig puts it on disk
 * and must be called again after a change that the file should show. A run forks, points the child
 * at the system through TOLVO, waits for its end and returns the exit code with the collected
 * output. Setup errors are thrown, while a program that cannot be started shows up as exit code
 * 127.
 */
#include "support/test_system.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include "common/text/field_text.h"
#include "config/config_bytes.h"
#include "config/config_defaults.h"
#include "config/directory_setting.h"
#include "platform/directory.h"

#ifndef TOLVO_BIN_DIR
#define TOLVO_BIN_DIR "."
#endif

namespace {

void require(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error("test system: " + what);
}

}  // namespace

TestSystem::TestSystem(std::string rootDir) : root(std::move(rootDir)) {
    // The closing slash is relied on everywhere: names are simply appended to root, and
    // storeRelativeToRoot cuts exactly this prefix off.
    if (root.empty() || root.back() != '/') root.push_back('/');
    config = newConfigRecord(static_cast<uint32_t>(std::time(nullptr)), ArchiverCommands::defaults);
    config.akaList[0].address = FtnAddress{2, 5020, 999, 0};
    require(setFieldText(config.sysopName, "Test Sysop"), "sysop name");
    setDirectory(config.messageBasePath, "msgbase");
    setDirectory(config.netmailPath, "netmail");
    setDirectory(config.inboundPath, "inbound");
    setDirectory(config.outboundPath, "outbound");
    setDirectory(config.localPktPath, "localpkt");
    setDirectory(config.sentNetmailPath, "sent");
    setDirectory(config.rcvdNetmailPath, "rcvd");
    // With a root too long for the field the bare name is kept, just as setDirectory falls back to
    // the relative form.
    if (!setFieldText(config.logFileName, root + "tolvo.log"))
        require(setFieldText(config.logFileName, "tolvo.log"), "log file name");
    config.logStyle = 4;
    config.logMask = 0xFFFF & ~0x4000;
    config.activeTimeOut = 5;
}

void TestSystem::setDirectory(char (&field)[48], const std::string& relative) {
    // An empty name clears the setting and makes no directory.
    if (relative.empty()) {
        require(setDirectorySetting(field, ""), "clear directory");
        return;
    }
    const std::string dir = root + relative;
    require(makeDirectoryTree(dir), "mkdir " + dir);
    // In memory the absolute form where it fits, for the tests that use the bases in this process; a long root
    // (a clone in a deep directory) keeps the relative one.
    if (!setDirectorySetting(field, dir))
        require(setDirectorySetting(field, relative), "directory setting too long: " + relative);
}

namespace {

// Paths below the root are written relative to it, as a sysop's system that can be moved or copied has them.
void storeRelativeToRoot(char (&field)[48], const std::string& root) {
    const std::string_view value = fieldText(field);
    // A path equal to the root is left as it is, since cutting it would leave an empty setting.
    // With root /tmp/t/ the value /tmp/t/tolvo.log becomes tolvo.log.
    if (!value.starts_with(root) || value.size() == root.size()) return;
    // A copy, because value looks into the field that the next line clears. Clearing it all leaves
    // no rest of the longer path behind and keeps the final zero.
    const std::string relative(value.substr(root.size()));
    std::fill(std::begin(field), std::end(field), '\0');
    relative.copy(field, sizeof field - 1);
}

}  // namespace

ConfigRecord TestSystem::storedConfig() const {
    // Works on a copy, so config keeps its absolute paths for use in this process. A path field
    // missing from the list below is stored unchanged.
    ConfigRecord stored = config;
    for (auto* field :
         {&stored.tossSummaryFile, &stored.messageBasePath, &stored.netmailPath, &stored.sentNetmailPath,
          &stored.rcvdNetmailPath, &stored.inboundPath, &stored.outboundPath, &stored.localPktPath, &stored.logFileName,
          &stored.semaphorePath, &stored.persMailPath, &stored.areaMgrLogName, &stored.ftscprodFile,
          &stored.inboundBackupPath, &stored.outboundBackupPath, &stored.tossedAreasList, &stored.sentEchoPath})
        storeRelativeToRoot(*field, root);
    return stored;
}

void TestSystem::writeConfig() const {
    const ConfigRecord stored = storedConfig();
    const auto bytes = configBytes(stored);  // a view of stored
    std::ofstream out(root + "tolvo.cfg", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    require(out.good(), "write tolvo.cfg");
}

std::string programPath(const std::string& program) { return std::string(TOLVO_BIN_DIR) + "/" + program; }

// For the child after a fork; it never returns. argv points into words, which therefore has to
// live until the exec.
void execProgramInChild(const TestSystem& system, const std::string& outputPath, std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Started elsewhere, as from cron or a mailer: relative settings must resolve against TOLVO.
    if (fd < 0 || chdir("/") != 0) _exit(127);
    dup2(fd, 1);
    dup2(fd, 2);
    // A program that reads its input gets an end of file at once instead of waiting for the
    // terminal.
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, 0);
    setenv("TOLVO", system.root.c_str(), 1);
    // Looks in PATH for a word without a slash, so a wrapper can be given by its bare name. It
    // returns only on failure, and _exit then ends the child without running the test process's
    // exit handlers or flushing its buffers twice.
    execvp(words[0].c_str(), argv.data());
    _exit(127);
}

ProgramResult runProgram(const TestSystem& system, const std::string& program, const std::vector<std::string>& args) {
    return runProgramUnder({}, system, program, args);
}

ProgramResult runProgramAt(const TestSystem& system, const std::string& binary, const std::vector<std::string>& args) {
    return runProgramUnder({}, system, binary, args);
}

ProgramResult runProgramUnder(const std::vector<std::string>& wrapper, const TestSystem& system,
                              const std::string& program, const std::vector<std::string>& args) {
    // One fixed name per system, so two of these runs must not overlap in the same root.
    // HeldProgram writes to another file, which lets a program run while one is held.
    const std::string outputPath = system.root + ".program-output";
    std::vector<std::string> words = wrapper;
    words.push_back(program.starts_with('/') ? program : programPath(program));
    words.insert(words.end(), args.begin(), args.end());
    const pid_t pid = fork();
    require(pid >= 0, "fork");
    if (pid == 0) execProgramInChild(system, outputPath, words);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {}
    ProgramResult result;
    // An end by a signal is given as a shell does it: SIGKILL, 9, becomes 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = readFile(outputPath);
    ::unlink(outputPath.c_str());
    return result;
}

// A file that is missing or cannot be opened gives "", the same as an empty one.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
