/*
 * Raises the soft descriptor limit as far as the hard limit and the cap allow, and tells the
 * caller how many descriptors to count on.
 */
#include "platform/descriptor_limit.h"

#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>

size_t raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        const long open = ::sysconf(_SC_OPEN_MAX);
        return open > 0 ? std::min(static_cast<size_t>(open), kDescriptorLimitCap) : 256;
    }
    const rlim_t cap = static_cast<rlim_t>(kDescriptorLimitCap);
    const rlim_t target = std::min(limit.rlim_max, cap);  // RLIM_INFINITY is the largest value
    if (limit.rlim_cur < target) {                        // a higher soft limit is left as it is
        rlimit raised = limit;
        raised.rlim_cur = target;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit.rlim_cur = target;
    }
    // Capped as well: a soft limit of 100000 stays in force but is reported as 65536.
    return static_cast<size_t>(std::min(limit.rlim_cur, cap));
}
