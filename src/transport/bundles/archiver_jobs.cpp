/*
 * Runs archivers side by side, as child programs or as threads, and hands their results to
 * callbacks in the calling thread. start waits until the run's keys and a slot are free and puts
 * the job in running_; finishOne takes out an ended job, and start, waitFor and finishAll loop on
 * it. A valid future marks a job as a thread, an empty one as a program. Nothing is collected in
 * the background: a job that ended keeps its slot and keys until one of these calls gets to it.
 * With a limit of 1, running_ stays empty.
 */
#include "transport/bundles/archiver_jobs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/run/logging.h"
#include "platform/clock.h"
#include "platform/program_exit.h"
#include "transport/bundles/external_program.h"

namespace {

void finishRun(const ArchiverRun& run, const ProcessStatus& status, const ArchiverDone& done) {
    announceExternalProgram(run.name, run.args);
    const int result = externalProgramResult(run.name, status);
    if (done) done(result);
}

// As a program's end is shown: its time, then what failed.
void finishTask(const ArchiverRun& run, const std::string& failure, int64_t elapsedMs, const ArchiverDone& done) {
    const double seconds = static_cast<double>(elapsedMs) / 1000.0;
    // Times under 0.01 s get a fourth decimal: 5 ms shows as 0.0050, 1234 ms as 1.234.
    std::printf("<-- %s built-in End [%.*f] -->\n", run.name.c_str(), seconds < 0.01 ? 4 : 3, seconds);
    if (!failure.empty()) logMessage(failure, LOG_ALWAYS);
    if (done) done(failure.empty() ? 0 : 1);
}

}  // namespace

// A limit of 0 would keep start looping for a slot forever, since even an empty running_ has that
// many jobs.
ArchiverJobs::ArchiverJobs(unsigned limit) : limit_(std::max(limit, 1u)) {}

ArchiverJobs::~ArchiverJobs() {
    // An early end leaves the archivers to run out and their bundles for the next run, as a killed run does.
    if (!unwindingForExit()) finishAll();
}

bool ArchiverJobs::holds(std::string_view key) const {
    for (const Job& job : running_)
        if (std::find(job.run.keys.begin(), job.run.keys.end(), key) != job.run.keys.end()) return true;
    return false;
}

void ArchiverJobs::waitFor(std::string_view key) {
    while (holds(key)) finishOne();
}

void ArchiverJobs::start(ArchiverRun run, ArchiverDone done) {
    if (limit_ == 1) {
        if (run.task) {
            const int64_t start = monotonicMs();
            const std::string failure = run.task();
            finishTask(run, failure, monotonicMs() - start, done);
            return;
        }
        const int result = runAnnouncedProgram(run.name, run.args);
        if (done) done(result);
        return;
    }
    for (const std::string& key : run.keys) waitFor(key);
    while (running_.size() >= limit_) finishOne();
    if (run.task) {
        Job job{{}, std::move(run), std::move(done), {}, monotonicMs()};
        // launch::async is needed because a deferred task would never show as ready in endedTask.
        // The lambda owns a copy of the task, as job is moved into running_ next, and it takes the
        // end time in the thread, so time spent uncollected is not counted.
        job.task = std::async(std::launch::async, [task = job.run.task] {
            std::string failure = task();
            return std::make_pair(std::move(failure), monotonicMs());
        });
        ++runs_;
        running_.push_back(std::move(job));
        return;
    }
    StartedProgram program = startProgram(run.args);
    if (!program.running()) {
        // A program that did not start is reported at once; it takes no slot and is not counted in
        // runs_.
        finishRun(run, waitProgram(program), done);
        return;
    }
    ++runs_;
    running_.push_back({program, std::move(run), std::move(done), {}, program.startedMs});
}

std::vector<ArchiverJobs::Job>::iterator ArchiverJobs::endedTask(bool wait) {
    auto oldest = running_.end();
    bool programs = false;
    for (auto it = running_.begin(); it != running_.end(); ++it) {
        if (!it->task.valid()) {
            programs = true;
            continue;
        }
        if (it->task.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return it;
        if (oldest == running_.end()) oldest = it;
    }
    // While a program runs too, an unfinished thread is not waited for: finishOne then waits for a
    // program instead.
    return wait && !programs ? oldest : running_.end();
}

void ArchiverJobs::finishJob(std::vector<Job>::iterator it, const ProcessStatus& status, int64_t now) {
    // Taken out of the list before done is called, so the keys are free by then and a done that
    // starts another run cannot invalidate the iterator.
    Job job = std::move(*it);
    running_.erase(it);
    if (job.task.valid()) {
        auto [failure, endedMs] = job.task.get();
        runMs_ += endedMs - job.startedMs;
        finishTask(job.run, failure, endedMs - job.startedMs, job.done);
        return;
    }
    runMs_ += now - job.startedMs;
    ProcessStatus ended = status;
    ended.elapsedMs = now - job.startedMs;
    finishRun(job.run, ended, job.done);
}

void ArchiverJobs::finishOne() {
    if (running_.empty()) return;
    const int64_t waitStart = monotonicMs();
    // Threads that ended go first; with only threads running, the oldest is waited for.
    if (auto task = endedTask(true); task != running_.end()) {
        task->task.wait();
        const int64_t now = monotonicMs();
        waitedMs_ += now - waitStart;
        finishJob(task, {}, now);
        return;
    }
    // At least one program is running here, since endedTask(true) returns a thread when there are
    // only threads.
    std::vector<StartedProgram> programs;
    for (const Job& job : running_)
        if (!job.task.valid()) programs.push_back(job.program);
    const EndedProgram ended = waitAnyProgram(programs);
    const int64_t now = monotonicMs();
    waitedMs_ += now - waitStart;
    // None of ours left to wait for (another wait took them): the oldest ends as failed, its packet kept for a retry.
    auto it = std::find_if(running_.begin(), running_.end(), [](const Job& j) { return !j.task.valid(); });
    if (ended.pid >= 0) {
        it = std::find_if(running_.begin(), running_.end(),
                          [&](const Job& j) { return !j.task.valid() && j.program.pid == ended.pid; });
        if (it == running_.end()) return;  // not one of ours
    }
    ProcessStatus status = ended.status;
    if (ended.pid < 0) {
        status = ProcessStatus{};
        status.spawnError = ECHILD;
    }
    finishJob(it, status, now);
}

void ArchiverJobs::finishAll() {
    while (!running_.empty()) finishOne();
    if (runs_ == 0) return;
    std::printf("<-- %u archiver runs side by side [%.3f s, waited %.3f s] -->\n", runs_,
                static_cast<double>(runMs_) / 1000.0, static_cast<double>(waitedMs_) / 1000.0);
    std::fflush(stdout);
    runs_ = 0;
    runMs_ = 0;
    waitedMs_ = 0;
}

unsigned archiverJobLimit() {
    if (const char* text = std::getenv("TOLVO_ARCHIVERS")) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(text, &end, 10);
        // Text such as 8x, 0 or 300 is refused and the CPU count used instead; so is -1, which
        // strtoul wraps to a huge number.
        if (end != text && *end == '\0' && n >= 1 && n <= 256) return static_cast<unsigned>(n);
    }
    return availableCpus();
}
