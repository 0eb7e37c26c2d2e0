#include "platform/process.h"

#include "platform/clock.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <optional>

extern char** environ;

namespace {

// RAII for the spawn attribute objects.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// The child starts with the default handling of the signals we catch or ignore, and
// with nothing blocked, so an archiver behaves as when run by hand.
int prepare(SpawnSetup& setup, const std::string& workingDirectory) {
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

ProcessStatus statusOf(int wstatus) {
    ProcessStatus result;
    if (WIFEXITED(wstatus)) {
        result.kind = ProcessStatus::Kind::Exited;
        result.status = WEXITSTATUS(wstatus);
    } else {
        result.kind = ProcessStatus::Kind::Signalled;
        result.status = 128 + (WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0);
    }
    return result;
}

}  // namespace

StartedProgram startProgram(const std::vector<std::string>& args, const std::string& workingDirectory) {
    StartedProgram started;
    started.startedMs = monotonicMs();
    if (args.empty()) {
        started.spawnError = EINVAL;
        return started;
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
        started.spawnError = rc;
        return started;
    }
    started.pid = pid;
    return started;
}

ProcessStatus waitProgram(const StartedProgram& program) {
    ProcessStatus result;
    if (!program.running()) {
        result.spawnError = program.spawnError;
        result.elapsedMs = monotonicMs() - program.startedMs;
        return result;
    }
    int wstatus = 0;
    while (waitpid(program.pid, &wstatus, 0) < 0) {
        if (errno != EINTR) {
            result.spawnError = errno;
            result.elapsedMs = monotonicMs() - program.startedMs;
            return result;
        }
    }
    result = statusOf(wstatus);
    result.elapsedMs = monotonicMs() - program.startedMs;
    return result;
}

ProcessStatus runProgram(const std::vector<std::string>& args, const std::string& workingDirectory) {
    return waitProgram(startProgram(args, workingDirectory));
}

namespace {

// The status of pid when it has ended (reaped), else nullopt; nullopt with gone set when it is no child.
std::optional<ProcessStatus> reapIfEnded(int pid, bool& gone) {
    int wstatus = 0;
    pid_t r;
    while ((r = waitpid(pid, &wstatus, WNOHANG)) < 0 && errno == EINTR) {}
    gone = r < 0;
    if (r <= 0) return std::nullopt;
    return statusOf(wstatus);
}

}  // namespace

EndedProgram waitAnyProgram(const std::vector<int>& pids) {
    EndedProgram ended;
    std::vector<pollfd> fds;  // pidfds, closed at the end
    for (int pid : pids) {
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (fd >= 0) fds.push_back({fd, POLLIN, 0});
    }
    const auto closeAll = [&fds] {
        for (const pollfd& p : fds) ::close(p.fd);
    };
    for (;;) {
        size_t gone = 0;
        for (int pid : pids) {
            bool noChild = false;
            if (std::optional<ProcessStatus> status = reapIfEnded(pid, noChild)) {
                ended.pid = pid;
                ended.status = *status;
                closeAll();
                return ended;
            }
            if (noChild) ++gone;
        }
        if (gone == pids.size()) break;
        // Without pidfds (old kernels) the children are looked at every few milliseconds.
        if (fds.size() == pids.size())
            ::poll(fds.data(), fds.size(), -1);
        else
            ::usleep(5000);
    }
    closeAll();
    return ended;
}

unsigned availableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}
