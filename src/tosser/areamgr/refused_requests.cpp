/*
 * Counts refusals per origin in a map and caps the replies of the whole pass with one shared
 * counter.
 */
#include "tosser/areamgr/refused_requests.h"

bool RefusedRequests::triesUsedUp(const FtnAddress& origin) const {
    auto it = refusals_.find(origin);
    return it != refusals_.end() && it->second >= kMaxRefusalsPerSender;
}

bool RefusedRequests::refuse(const FtnAddress& origin) {
    ++refusals_[origin];
    if (replies_ == kMaxRefusalReplies) return false;
    ++replies_;
    return true;
}
