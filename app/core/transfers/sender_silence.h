#pragma once

#include <cstdint>

namespace tornel {

// What a running download knows of its sender's silence: the checks in a
// row that saw nothing arrive, and when the last connection to the sender
// closed. The download notes what it hears; the lost-peer watch counts and
// judges, here and nowhere else, so the timing can change in one place.
class SenderSilence {
  public:
    enum class Verdict { None, Gone, Silent };

    // Something came from the sender.
    void heard() {
        silentChecks_ = 0;
        lostAt_ = 0;
    }
    // The last connection to the sender closed at `now` (the first closing counts).
    void connectionLost(int64_t now) {
        if (lostAt_ == 0) {
            lostAt_ = now;
        }
    }
    // One check at `now` of a download whose sender is needed: gone after
    // `grace` ms without a word since the connection closed; with
    // `awaitsBlocks`, silent after `silentLimit` checks that saw nothing.
    Verdict check(int64_t now, int64_t grace, bool awaitsBlocks, int32_t silentLimit) {
        if (lostAt_ != 0 && now - lostAt_ >= grace) {
            return Verdict::Gone;
        }
        if (awaitsBlocks && ++silentChecks_ >= silentLimit) {
            return Verdict::Silent;
        }
        return Verdict::None;
    }
    // The silence checks made in a row, for the log.
    int32_t silentChecks() const { return silentChecks_; }

  private:
    int32_t silentChecks_ = 0;
    int64_t lostAt_ = 0;
};

}  // namespace tornel
