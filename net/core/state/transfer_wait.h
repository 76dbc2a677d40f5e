#pragma once

#include "qellib/overdue.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace qel {

// One wait of a transfer for its peer (a sender for a confirmation or for
// its receiver's answer, a receiver for its sender to be heard again) and
// its deadline, judged by the rule of every watch (Overdue): the wait is
// over only at a pass past the deadline that follows a look, in step with
// it, without progress between. The transfer says what counts as progress.
class TransferWait {
  public:
    // The wait starts at `fromMs`, when the mark of progress stands at
    // `progress`, and lasts `boundMs`.
    void start(int64_t fromMs, int64_t boundMs, int64_t progress) {
        dueAtMs_ = boundMs > std::numeric_limits<int64_t>::max() - fromMs
                       ? std::numeric_limits<int64_t>::max()
                       : fromMs + boundMs;
        overdue_.look(fromMs, progress);
    }
    // Nothing is awaited any more.
    void stop() {
        dueAtMs_.reset();
        overdue_.reset();
    }
    bool running() const { return dueAtMs_.has_value(); }
    // One pass of the watch, the mark standing at `progress`: whether the
    // wait is over without what it awaited.
    bool overdue(const WatchPass& pass, int64_t progress) {
        return dueAtMs_ && overdue_.overdue(pass, *dueAtMs_, progress);
    }

  private:
    std::optional<int64_t> dueAtMs_;  // tick count; none while nothing is awaited
    Overdue overdue_;
};

}  // namespace qel
