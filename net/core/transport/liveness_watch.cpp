#include "liveness_watch.h"

#include "library_state.h"
#include "stall_watch.h"

#include <algorithm>

namespace qel {

namespace {
constexpr int64_t AnswerTimeouts = 2;
}  // namespace

LivenessWatch::Verdict LivenessWatch::check(int64_t nowMs, int64_t bytesWaiting, int64_t quietMs,
                                            int64_t answerMs) {
    if (!quietSinceMs_) {
        return Verdict::Alive;
    }
    if (bytesWaiting > BacklogBytes) {
        quietSinceMs_ = nowMs;
        if (probedAtMs_) {
            probedAtMs_ = nowMs;
        }
        return Verdict::Alive;
    }
    if (probedAtMs_) {
        return nowMs - *probedAtMs_ >= answerMs ? Verdict::Hung : Verdict::Alive;
    }
    return nowMs - *quietSinceMs_ >= quietMs ? Verdict::Probe : Verdict::Alive;
}

int64_t LivenessWatch::quietBoundMs(const OutgoingBounds& bounds, int64_t timeoutMs) {
    return StallWatch::boundMs(bounds, timeoutMs);
}

int64_t LivenessWatch::answerBoundMs(const OutgoingBounds& bounds, int64_t timeoutMs) {
    if (timeoutMs <= 0) {
        return bounds.maxStallMs;
    }
    return std::clamp(AnswerTimeouts * timeoutMs, bounds.minStallMs,
                      std::max(bounds.minStallMs, bounds.maxStallMs));
}

}  // namespace qel
