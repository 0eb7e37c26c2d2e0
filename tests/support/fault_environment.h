#pragma once
// TOLVO_FAULT for the programs a test starts while this object lives.
#include <cstdlib>
#include <string>

struct FaultEnvironment {
    explicit FaultEnvironment(const std::string& plan) { setenv("TOLVO_FAULT", plan.c_str(), 1); }
    ~FaultEnvironment() { unsetenv("TOLVO_FAULT"); }
    FaultEnvironment(const FaultEnvironment&) = delete;
    FaultEnvironment& operator=(const FaultEnvironment&) = delete;
};
