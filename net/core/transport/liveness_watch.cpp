/*
 * Decides when a probed peer has been silent too long, and sizes the two bounds the watch uses.
 * check stays idle until something was written and has not been answered.
 */
#include "liveness_watch.h"

#include "library_state.h"
#include "stall_watch.h"

#include <algorithm>

namespace qel {

namespace {
constexpr int64_t AnswerTimeouts = 2;
}  // namespace

std::optional<EndReason> LivenessWatch::check(const WatchPass& pass, int64_t unreadBytes,
                                              int64_t bytesWaiting, int64_t answerMs) {
    if (!quietSinceMs_) {
        return std::nullopt;
    }
    // A backlog moves the quiet start, and any probe time, up to this pass. Silence is then
    // measured only from when the backlog last went below BacklogBytes.
    if (bytesWaiting > BacklogBytes) {
        quietSinceMs_ = pass.nowMs;
        if (probedAtMs_) {
            probedAtMs_ = pass.nowMs;
        }
    }
    const bool answerUnread = unreadBytes > 0;
    // Unread bytes count as an answer, so a reply that is waiting in the buffer never ends the
    // connection. The heard-byte count is what shows the Overdue that something arrived.
    if (probedAtMs_ && !answerUnread && answer_.overdue(pass, *probedAtMs_ + answerMs, heardBytes_)) {
        return EndReason::PeerSilent;
    }
    return std::nullopt;
}

int64_t LivenessWatch::quietBoundMs(const OutgoingBounds& bounds, int64_t timeoutMs) {
    return StallWatch::boundMs(bounds, timeoutMs);
}

int64_t LivenessWatch::answerBoundMs(const OutgoingBounds& bounds, int64_t timeoutMs) {
    if (timeoutMs <= 0) {
        return bounds.maxStallMs;
    }
    // For example, a 3000 ms Timeout gives 6000 ms, clamped into the stall bounds. The max keeps
    // the upper end from falling below the lower one, which std::clamp requires.
    return std::clamp(AnswerTimeouts * timeoutMs, bounds.minStallMs,
                      std::max(bounds.minStallMs, bounds.maxStallMs));
}

}  // namespace qel
