#include "platform/process.h"

#include "platform/clock.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// RAII for the spawn attribute objects.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// The child starts with the default handling of the signals we catch or ignore, and
// with nothing blocked, so an archiver behaves as when run by hand.
int prepare(SpawnSetup& setup, const std::string& workingDirectory)
{
    int rc = posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    if (rc == 0 && !workingDirectory.empty())
        rc = posix_spawn_file_actions_addchdir_np(&setup.actions, workingDirectory.c_str());
    if (rc != 0) return rc;
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    return posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

}  // namespace

ProcessStatus runProgram(const std::vector<std::string>& args, const std::string& workingDirectory)
{
    ProcessStatus result;
    const int64_t started = monotonicMs();
    if (args.empty()) {
        result.spawnError = EINVAL;
        return result;
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    SpawnSetup setup;
    pid_t pid = 0;
    int rc = prepare(setup, workingDirectory);
    if (rc == 0) rc = posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
    if (rc != 0) {
        result.spawnError = rc;
        result.elapsedMs = monotonicMs() - started;
        return result;
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
        if (errno != EINTR) {
            result.spawnError = errno;
            result.elapsedMs = monotonicMs() - started;
            return result;
        }
    }
    result.elapsedMs = monotonicMs() - started;
    if (WIFEXITED(wstatus)) {
        result.kind = ProcessStatus::Kind::Exited;
        result.status = WEXITSTATUS(wstatus);
    } else {
        result.kind = ProcessStatus::Kind::Signalled;
        result.status = 128 + (WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0);
    }
    return result;
}
