/*
 * Judges a single write for WriteStalled and sizes the stall bound. check takes the latest of
 * three progress times and asks the Overdue whether the bound past that time has run out, passing
 * the time itself as the sign of progress.
 */
#include "stall_watch.h"

#include "library_state.h"

#include <algorithm>

namespace qel {

std::optional<EndReason> StallWatch::check(const WatchPass& pass, int64_t socketProgressMs,
                                           int64_t bytesDelivered, int64_t boundMs) {
    // The first pass only learns the count: when those bytes left is unknown.
    if (delivered_ && bytesDelivered > *delivered_) {
        deliveredGrewMs_ = pass.nowMs;
    }
    // The max keeps a smaller reported count from lowering the baseline; value_or(0) covers the
    // first pass.
    delivered_ = std::max(delivered_.value_or(0), bytesDelivered);
    const int64_t lastProgress = std::max({writeStartedMs_, socketProgressMs, deliveredGrewMs_});
    if (overdue_.overdue(pass, lastProgress + boundMs, lastProgress)) {
        return EndReason::WriteStalled;
    }
    return std::nullopt;
}

int64_t StallWatch::boundMs(const OutgoingBounds& bounds, int64_t timeoutMs) {
    if (timeoutMs <= 0) {
        return bounds.maxStallMs;
    }
    // For example, stallTimeouts 3 with a 2000 ms Timeout gives 6000 ms, which is then clamped.
    // The max keeps std::clamp's lower end no greater than its upper end.
    return std::clamp(bounds.stallTimeouts * timeoutMs, bounds.minStallMs,
                      std::max(bounds.minStallMs, bounds.maxStallMs));
}

}  // namespace qel
