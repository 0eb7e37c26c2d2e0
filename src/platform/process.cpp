/*
 * Starts other programs with fork and exec, waits for them under a time limit and collects their
 * exit status. startProgram returns once the exec has worked or failed, and a running program must
 * then go to waitProgram or waitAnyProgram, which reap it. waitProgram is waitAnyProgram with a
 * list of one, and runProgram joins start and wait. The time limit counts from startedMs, so it
 * covers time spent between the two calls. Two small helpers at the end count usable processors
 * and test whether a process exists.
 */
#include "platform/process.h"

#include "platform/clock.h"
#include "platform/program_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>

extern char** environ;

namespace {

// In the child between fork and exec: a session of its own (no terminal to ask questions on, and a group that
// a time-out can end as a whole), ended with us when we are killed, default signal handling, nothing blocked.
// Killed before the child asked for that, we are no longer its parent: it must not run beside the next run.
[[noreturn]] void execChild(char* const* argv, const std::string& workingDirectory, int outputFd, int reportFd,
                            pid_t parent) {
    ::setsid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    // Ignored signals and the signal mask survive an exec, so without these resets the program
    // would inherit ours.
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Holds the first failure. Each later step is skipped once it is set, so the parent learns the
    // original cause.
    int error = 0;
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0) error = errno;
    // When our own standard input was closed, open returns 0 itself, and that descriptor has to
    // stay open.
    if (in > 0) ::close(in);
    // A negative outputFd leaves the program on our own standard output and error.
    if (error == 0 && outputFd >= 0 && (::dup2(outputFd, 1) < 0 || ::dup2(outputFd, 2) < 0)) error = errno;
    if (error == 0 && !workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0) error = errno;
    if (error == 0) {
        ::execvp(argv[0], argv);
        // execvp returns only when it failed. It runs after the chdir, so a relative program path
        // containing a slash is resolved in workingDirectory.
        error = errno;
    }
    while (::write(reportFd, &error, sizeof error) < 0 && errno == EINTR) {}
    ::_exit(127);
}

// The whole variable must be a positive number of seconds: "90" gives 90000 ms, while "90s", "0"
// and "-5" leave the default of 1800000 ms.
int64_t timeOutMs() {
    constexpr int64_t kDefaultSeconds = 30 * 60;
    int64_t seconds = kDefaultSeconds;
    if (const char* text = std::getenv("TOLVO_PROGRAM_TIMEOUT")) {
        char* end = nullptr;
        const long long n = std::strtoll(text, &end, 10);
        if (end != text && *end == '\0' && n > 0) seconds = n;
    }
    return seconds * 1000;
}

ProcessStatus statusOf(int wstatus) {
    ProcessStatus result;
    if (WIFEXITED(wstatus)) {
        result.kind = ProcessStatus::Kind::Exited;
        result.status = WEXITSTATUS(wstatus);
    } else {
        result.kind = ProcessStatus::Kind::Signalled;
        // Follows the shell's convention: a program ended by SIGKILL (9) gets status 137.
        result.status = 128 + (WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0);
    }
    return result;
}

// WNOWAIT leaves the ended child unreaped, so that reapIfEnded can still collect its status. With
// WNOHANG waitid also returns 0 when nothing has ended; si_pid then stays 0, hence the second
// test.
bool hasEnded(int pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Ends a program that ran past its time: its whole group, asked first, then forced. It is reaped by the caller.
void endProgramGroup(int pid) {
    ::kill(-pid, SIGTERM);
    // Waits up to 50 times 100 ms, five seconds, and the caller is blocked meanwhile. SIGKILL
    // follows even when the leader has ended, for group members that ignored SIGTERM. The leader
    // is not reaped yet, so its number cannot have passed to another group.
    for (int i = 0; i < 50 && !hasEnded(pid); ++i) ::usleep(100000);
    ::kill(-pid, SIGKILL);
}

}  // namespace

StartedProgram startProgram(const std::vector<std::string>& args, const std::string& workingDirectory) {
    StartedProgram started;
    started.startedMs = monotonicMs();
    if (args.empty()) {
        started.spawnError = EINVAL;
        return started;
    }
    // The pointers lead into args, which must stay unchanged until the fork. execvp needs the null
    // pointer at the end.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // Carries an errno from the child if its setup or exec fails. A successful exec closes the
    // child's write end through O_CLOEXEC, and the parent then reads end of file. The parent has
    // to close its own write end before reading, or that end would never come.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        started.spawnError = errno;
        return started;
    }
    started.output = ProgramOutput::forOurOutput();
    std::fflush(stdout);  // what we printed comes before what the program prints
    // Taken before the fork: a child asking later with getppid might already see its new parent.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        execChild(argv.data(), workingDirectory, started.output ? started.output->fd() : -1, report[1], parent);
    ::close(report[1]);
    if (pid < 0) {
        started.spawnError = errno;
        ::close(report[0]);
        return started;
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {}
    ::close(report[0]);
    // A whole int means the program never ran. The child is reaped here, since without a pid in
    // the result no later wait would do it.
    if (got == static_cast<ssize_t>(sizeof error)) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        started.spawnError = error;
        return started;
    }
    started.pid = pid;
    return started;
}

namespace {

// The status of pid when it has ended (reaped), else nullopt; nullopt with gone set when it is no child.
std::optional<ProcessStatus> reapIfEnded(int pid, bool& gone) {
    int wstatus = 0;
    pid_t r;
    while ((r = waitpid(pid, &wstatus, WNOHANG)) < 0 && errno == EINTR) {}
    // waitpid gives 0 for a child still running, which is not gone, and a negative value when
    // there is no such child to wait for.
    gone = r < 0;
    if (r <= 0) return std::nullopt;
    return statusOf(wstatus);
}

}  // namespace

ProcessStatus waitProgram(const StartedProgram& program) {
    if (!program.running()) {
        ProcessStatus result;
        result.spawnError = program.spawnError;
        result.elapsedMs = monotonicMs() - program.startedMs;
        return result;
    }
    const EndedProgram ended = waitAnyProgram({program});
    ProcessStatus result = ended.status;
    // No child was left to wait for, for example because it had been reaped elsewhere, so its exit
    // status is unknown.
    if (ended.pid < 0) result.spawnError = ECHILD;
    result.elapsedMs = monotonicMs() - program.startedMs;
    return result;
}

ProcessStatus runProgram(const std::vector<std::string>& args, const std::string& workingDirectory) {
    return waitProgram(startProgram(args, workingDirectory));
}

// Returns the first program in list order that has ended, and the caller passes the rest to a
// later call. An empty list, or one whose children are all gone, returns the default EndedProgram.
EndedProgram waitAnyProgram(const std::vector<StartedProgram>& programs) {
    EndedProgram ended;
    const int64_t limit = timeOutMs();
    std::vector<pollfd> fds;  // pidfds, closed at the end
    for (const StartedProgram& program : programs) {
        // A pidfd becomes readable when its process ends, so poll wakes at once. If even one
        // cannot be opened, the loop below falls back to short sleeps for the whole list.
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, program.pid, 0));
        if (fd >= 0) fds.push_back({fd, POLLIN, 0});
    }
    const auto closeAll = [&fds] {
        for (const pollfd& p : fds) ::close(p.fd);
    };
    std::vector<bool> timedOut(programs.size(), false);
    for (;;) {
        size_t gone = 0;
        int64_t nextDeadline = -1;
        const int64_t now = monotonicMs();
        for (size_t i = 0; i < programs.size(); ++i) {
            const int pid = programs[i].pid;
            bool noChild = false;
            // Reaping comes before the deadline check, so a program that has already ended keeps
            // its own result even when its limit has passed by now.
            if (std::optional<ProcessStatus> status = reapIfEnded(pid, noChild)) {
                ended.pid = pid;
                ended.status = *status;
                if (programs[i].output) programs[i].output->handOn();
                if (timedOut[i]) ended.status.kind = ProcessStatus::Kind::TimedOut;
                closeAll();
                return ended;
            }
            if (noChild) {
                ++gone;
                continue;
            }
            const int64_t deadline = programs[i].startedMs + limit;
            if (!timedOut[i] && now >= deadline) {
                // Marks the program so that its group is ended only once. A later pass reaps it
                // and reports TimedOut in place of the signal or exit.
                timedOut[i] = true;
                endProgramGroup(pid);
                continue;
            }
            if (!timedOut[i] && (nextDeadline < 0 || deadline < nextDeadline)) nextDeadline = deadline;
        }
        if (gone == programs.size()) break;
        // Sleeps until the nearest deadline, at most a minute: with 5 s left it waits 5000 ms,
        // with 90 s left 60000 ms and then looks again. Without a pending deadline, as when the
        // remaining programs were just ended, it looks again after 100 ms.
        const int wait = nextDeadline < 0 ? 100 : static_cast<int>(std::min<int64_t>(nextDeadline - now, 60000));
        // Without pidfds (old kernels) the children are looked at every few milliseconds.
        if (fds.size() == programs.size())
            ::poll(fds.data(), fds.size(), std::max(wait, 1));
        else
            ::usleep(5000);
    }
    closeAll();
    return ended;
}

unsigned availableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask can hold fewer processors than are online, for example under taskset. The
    // online count serves when the mask cannot be read, and 1 when neither is known.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

// Signal 0 only tests for existence. EPERM means the process exists under another user, so only
// ESRCH counts as gone. Zero and negative numbers would address process groups and are refused.
bool processIsGone(long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }
