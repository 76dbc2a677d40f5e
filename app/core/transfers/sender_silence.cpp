#include "core/transfers/sender_silence.h"

namespace tornel {

void SenderSilence::heard(int64_t nowMs) {
    ++heard_;
    lastHeardMs_ = nowMs;
    lostAtMs_.reset();
    gone_.reset();
}

void SenderSilence::connectionLost(int64_t nowMs) {
    if (!lostAtMs_) {
        lostAtMs_ = nowMs;
        gone_.look(nowMs, heard_);
    }
}

SenderSilence::Verdict SenderSilence::check(const qel::WatchPass& pass, const Bounds& bounds,
                                            bool awaitsBlocks) {
    if (lostAtMs_ && gone_.overdue(pass, *lostAtMs_ + bounds.goneMs, heard_)) {
        return Verdict::Gone;
    }
    if (!awaitsBlocks) {
        silent_.reset();  // nothing is awaited: the wait for blocks starts afresh
        return Verdict::None;
    }
    // A sender never heard is waited for from the first look.
    const int64_t since = lastHeardMs_.value_or(pass.nowMs);
    lastHeardMs_ = since;
    return silent_.overdue(pass, since + bounds.silentMs, heard_) ? Verdict::Silent : Verdict::None;
}

}  // namespace tornel
