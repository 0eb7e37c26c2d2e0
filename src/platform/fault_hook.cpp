#include "platform/fault_hook.h"

#if TOLVO_FAULT_HOOK_BUILT

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

enum class FaultKind { none, kill, fail, term, stop };

struct FaultPlan {
    FaultKind kind = FaultKind::none;
    unsigned long at = 0;
    unsigned long last = 0;  // "fail:N-M": the Nth to the Mth fail, once; 0: every Nth
};

std::atomic<unsigned long> operationCount{0};  // operations run in several threads

FaultPlan readPlan() {
    FaultPlan plan;
    const char* text = std::getenv("TOLVO_FAULT");
    if (!text) return plan;
    const std::string_view value(text);
    const size_t colon = value.find(':');
    if (colon == std::string_view::npos) return plan;
    const std::string_view kind = value.substr(0, colon);
    char* end = nullptr;
    plan.at = std::strtoul(text + colon + 1, &end, 10);
    if (*end == '-') plan.last = std::strtoul(end + 1, nullptr, 10);
    if (kind == "kill")
        plan.kind = FaultKind::kill;
    else if (kind == "fail")
        plan.kind = FaultKind::fail;
    else if (kind == "term")
        plan.kind = FaultKind::term;
    else if (kind == "stop")
        plan.kind = FaultKind::stop;
    if (plan.at == 0) plan.kind = FaultKind::none;
    return plan;
}

}  // namespace

bool faultAtOperation() {
    static FaultPlan plan = readPlan();
    if (plan.kind == FaultKind::none) return false;
    const unsigned long count = ++operationCount;
    // A failing disk keeps failing: every Nth operation fails, so that a run meets several; or a stretch of them,
    // so that what undoes a failed write fails too.
    const bool failing = plan.last != 0 ? count >= plan.at && count <= plan.last : count % plan.at == 0;
    if (plan.kind == FaultKind::fail && failing) {
        errno = EIO;
        return true;
    }
    if (count != plan.at) return false;
    switch (plan.kind) {
        case FaultKind::kill: std::raise(SIGKILL); break;
        case FaultKind::term: std::raise(SIGTERM); break;
        case FaultKind::stop: std::raise(SIGSTOP); break;
        case FaultKind::fail:
        case FaultKind::none: break;
    }
    return false;
}

#endif
