#pragma once
// Archiver runs for different bundles at the same time: packing the outbound of many links
// is compression work that one CPU does one link after the other. A run that uses the same
// node or bundle as a running one waits for it, so one node's packets keep their order.
// What a run leaves is finished (its "done") in the calling thread by a later call of this
// object, with the program's messages printed just before it, as for a run waited for.
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process.h"

// The built-in archiver's work, run in a thread: it touches only its files and logs nothing. Returns the
// line for the log when it failed, else nothing.
using ArchiverTask = std::function<std::string()>;

struct ArchiverRun {
    std::string name;               // the archiver's name, for the messages
    std::vector<std::string> args;  // from externalProgramArguments
    std::vector<std::string> keys;  // what the run uses (node, bundle path); runs sharing one wait
    ArchiverTask task;              // set: a thread runs it instead of a program
};

using ArchiverDone = std::function<void(int result)>;  // result: 0 when the archiver exited with status 0

class ArchiverJobs {
public:
    // limit: runs at the same time; 1 runs each one at once and waits for it.
    explicit ArchiverJobs(unsigned limit);
    ~ArchiverJobs();  // finishes every run
    ArchiverJobs(const ArchiverJobs&) = delete;
    ArchiverJobs& operator=(const ArchiverJobs&) = delete;

    // Starts the run once no running one holds any of its keys and a slot is free; done is
    // called when it ended (at once when it could not start, or with a limit of 1).
    void start(ArchiverRun run, ArchiverDone done);
    // Finishes the runs that hold key.
    void waitFor(std::string_view key);
    [[nodiscard]] bool holds(std::string_view key) const;
    // Finishes every run; after runs side by side, one line tells their time and our wait.
    void finishAll();

private:
    struct Job {
        StartedProgram program;
        ArchiverRun run;
        ArchiverDone done;
        std::future<std::pair<std::string, int64_t>> task;  // valid for a task's run: its failure and its end
        int64_t startedMs = 0;
    };
    void finishOne();
    // A task's run that ended, else the oldest one when only tasks run and wait is set; running_.end() for none.
    std::vector<Job>::iterator endedTask(bool wait);
    void finishJob(std::vector<Job>::iterator it, const ProcessStatus& status, int64_t now);

    unsigned limit_;
    std::vector<Job> running_;
    unsigned runs_ = 0;     // started side by side since the last finishAll
    int64_t runMs_ = 0;     // their times added up
    int64_t waitedMs_ = 0;  // time we spent waiting for them
};

// TOLVO_ARCHIVERS when it is a number from 1 on, else the CPUs this process may use.
unsigned archiverJobLimit();
