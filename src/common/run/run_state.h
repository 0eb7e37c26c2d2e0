#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/run/error_state.h"

// A statistics counter that counts message by message and takes over the working value into the total only when
// what was counted has been committed (a tossed packet completely processed). 32 bits: a hub's run can pass
// 65535 messages, and a count that wrapped to 0 would also skip the work that follows new mail.
struct CommittedCounter {
    uint32_t working = 0;
    uint32_t total = 0;

    void add(uint32_t n = 1) { working += n; }
    void commit() { total = working; }
    void rollBack() { working = total; }
};

struct RunCounters {
    CommittedCounter netmail;
    CommittedCounter personal;
    CommittedCounter hudson;
    uint32_t jam = 0;
    uint32_t baseNetmail = 0;
    CommittedCounter echo;
    CommittedCounter dup;
    CommittedCounter bad;
    uint32_t sysopNetmail = 0;
    uint32_t netmailDirChanged = 0;

    void commitAll() {
        for (CommittedCounter* c : {&netmail, &personal, &hudson, &echo, &dup, &bad}) c->commit();
    }
};

// State of the one command this process runs; everything starts at 0.
struct RunState {
    int64_t startTime = 0;
    int64_t utcOffset = 0;                     // start time minus its UTC fields read back as local time
    ErrorState errorState = ErrorState::none;  // once set, the toss and scan loops stop
    std::string errorFile;                     // what the first failure was about, with its errno
    int errorNumber = 0;
    uint16_t mailBomb = 0;
    uint16_t hudsonUpdateFailed = 0;
    RunCounters counters;

    // Sets the error state; the first failure's file and system error are kept for the run end's report.
    void fail(ErrorState state, std::string_view file = {}, int error = 0) {
        if (errorState == ErrorState::none && !file.empty()) {
            errorFile = file;
            errorNumber = error;
        }
        errorState = state;
    }
};
